/*
 * Keeps the OLCdirect server passwords in the system keyring through QtKeychain, with a table kept
 * for the current run when no keyring answers. Each keyring job runs to its end in a local event
 * loop, bounded by a timeout. A password still found in the settings is moved into the keyring and
 * deleted from the settings only once the write succeeds. Otherwise it stays there and is also
 * kept in the session table, which every later read and write of that key uses first.
 * setPasswordStore can replace the keyring store until it is given nullptr again.
 */
#include "mainprogram/flight/passwordstore.h"

#include "mainprogram/flight/settingskeys/olcdirect.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "platform/prompt.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// The keyring service is asked over the session bus; one that does not
// answer in this time counts as missing.
constexpr int KeyringTimeoutMs = 5000;

constexpr char NoKeyringText[] =
    "Kein Schlüsselbund des Systems verfügbar. Passwörter werden nur bis zum Programmende behalten.";

// Denied access, failed deletion and other errors count as Failed, not Unavailable. For the
// callers here both lead to the same warning.
PasswordStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return PasswordStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return PasswordStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return PasswordStore::Status::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::OtherError:
        break;
    }
    return PasswordStore::Status::Failed;
}

// Runs the job to its end; user input waits meanwhile, so a keystroke
// cannot start a second job inside this one.
PasswordStore::Status runJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack, so it must not delete itself after it finishes.
    job.setAutoDelete(false);
    // Never the library's fallback of a plain settings file.
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(KeyringTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // The job may already have finished inside start(). Entering the loop then would wait for the
    // whole timeout.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Only the timer ended the loop, so the keyring service counts as missing.
    if (!finished)
        return PasswordStore::Status::Unavailable;
    return statusOf(job.error());
}

// Passwords by settings key, held only for this run. NoticeShown limits the warning to once per
// session.
struct SessionPasswords {
    QHash<QString, QString> Passwords;
    bool NoticeShown = false;
};

SessionPasswords &session()
{
    static SessionPasswords s;
    return s;
}

// Returned as a reference to the pointer so that setPasswordStore can assign through it.
PasswordStore *&installedStore()
{
    static PasswordStore *store = nullptr;
    return store;
}

void tellNoKeyring()
{
    // Repeated failures in one run warn only the first time.
    if (session().NoticeShown)
        return;
    session().NoticeShown = true;
    rtl::prompts().ask({Translate::T(QString::fromUtf8(NoKeyringText)), {},
                        rtl::MessageKind::Warning, rtl::Ok, rtl::Ok});
}

} // namespace

PasswordStore::~PasswordStore() = default;

KeyringPasswordStore::KeyringPasswordStore(const QString &service) : m_service(service) {}

PasswordStore::Status KeyringPasswordStore::Read(const QString &key, QString &password)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    const Status status = runJob(job);
    if (status == Status::Ok)
        password = job.textData();
    return status;
}

PasswordStore::Status KeyringPasswordStore::Write(const QString &key, const QString &password)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(password);
    return runJob(job);
}

PasswordStore::Status KeyringPasswordStore::Remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    return runJob(job);
}

PasswordStore::Status MemoryPasswordStore::Read(const QString &key, QString &password)
{
    // With Available false, every call answers Unavailable as a missing keyring would, and no
    // entry is touched.
    if (!Available)
        return Status::Unavailable;
    const auto it = Entries.constFind(key);
    if (it == Entries.constEnd())
        return Status::NotFound;
    password = it.value();
    return Status::Ok;
}

PasswordStore::Status MemoryPasswordStore::Write(const QString &key, const QString &password)
{
    if (!Available)
        return Status::Unavailable;
    Entries.insert(key, password);
    return Status::Ok;
}

PasswordStore::Status MemoryPasswordStore::Remove(const QString &key)
{
    if (!Available)
        return Status::Unavailable;
    // remove gives the number of entries removed, so a missing key yields NotFound.
    return Entries.remove(key) > 0 ? Status::Ok : Status::NotFound;
}

PasswordStore &passwordStore()
{
    static KeyringPasswordStore keyring;
    PasswordStore *installed = installedStore();
    // An installed store takes the place of the keyring for all of the calls below.
    return installed ? *installed : keyring;
}

void setPasswordStore(PasswordStore *store)
{
    installedStore() = store;
}

QString ServerPasswordKey(int n)
{
    // For example, n = 2 gives the prefix followed by "2".
    return QLatin1String(SettingsKeys::OLCdirect::PasswordPrefix) + QString::number(n);
}

QString ReadServerPassword(SettingsStore &store, int n, const QString &Default)
{
    using namespace SettingsKeys;
    const QString key = ServerPasswordKey(n);
    // A password kept for this run wins over both the settings and the keyring.
    const auto kept = session().Passwords.constFind(key);
    if (kept != session().Passwords.constEnd())
        return kept.value();

    if (store.ValueExists(OLCdirect::Section, key)) {
        // Default matters here only if ReadString falls back to it.
        const QString clear = store.ReadString(OLCdirect::Section, key, Default);
        if (passwordStore().Write(key, clear) == PasswordStore::Status::Ok) {
            store.DeleteKey(OLCdirect::Section, key);
        } else {
            // Without a keyring the stored value is used for this run and
            // left where it is, so that it is not lost.
            tellNoKeyring();
            session().Passwords.insert(key, clear);
        }
        return clear;
    }

    QString password;
    // Unavailable and Failed both give Default after the warning, the same as a missing entry does
    // apart from the notice.
    switch (passwordStore().Read(key, password)) {
    case PasswordStore::Status::Ok:
        return password;
    case PasswordStore::Status::NotFound:
        return Default;
    case PasswordStore::Status::Unavailable:
    case PasswordStore::Status::Failed:
        tellNoKeyring();
        break;
    }
    return Default;
}

void WriteServerPassword(int n, const QString &password)
{
    const QString key = ServerPasswordKey(n);
    // A key already kept for this run skips the keyring. The new password goes into the table,
    // which reads check first, so it is the one they return.
    if (!session().Passwords.contains(key) && passwordStore().Write(key, password) == PasswordStore::Status::Ok)
        return;
    tellNoKeyring();
    session().Passwords.insert(key, password);
}

void ResetSessionPasswords()
{
    // Assigning a fresh value empties the table and lets the warning show again.
    session() = SessionPasswords();
}
