#pragma once
// The log-in passwords of the XC servers, kept in the system keyring.
//
// A password never goes into the settings store. The keyring holds it under
// the settings key it would have had ("Password0" ... "Password4" of section
// "OLCdirect"). A password still found in the settings store (written by an
// older version or by hand) is moved into the keyring and deleted from the
// store the first time it is read. Where no keyring service is available the
// user is told once, and passwords are kept in memory for this run only.
//
// The keyring is reached through a small interface, so that tests run on an
// in-memory fake (test machines have no keyring service).

#include <QHash>
#include <QString>
#include <memory>

class SettingsStore;

class PasswordStore {
public:
    enum class Status {
        Ok,
        NotFound,      // the keyring holds nothing under the key
        Unavailable,   // there is no keyring service (or it does not answer)
        Failed,        // the keyring refused (access denied, other error)
    };

    virtual ~PasswordStore();
    virtual Status Read(const QString &key, QString &password) = 0;
    virtual Status Write(const QString &key, const QString &password) = 0;
    virtual Status Remove(const QString &key) = 0;
};

// The system keyring through QtKeychain, service "Volantrix". Every call
// waits for the keyring's answer (at most a few seconds) without taking user
// input meanwhile.
class KeyringPasswordStore : public PasswordStore {
public:
    explicit KeyringPasswordStore(const QString &service = QStringLiteral("Volantrix"));
    Status Read(const QString &key, QString &password) override;
    Status Write(const QString &key, const QString &password) override;
    Status Remove(const QString &key) override;

private:
    QString m_service;
};

// A keyring in memory, for tests; it can play a missing keyring service.
class MemoryPasswordStore : public PasswordStore {
public:
    Status Read(const QString &key, QString &password) override;
    Status Write(const QString &key, const QString &password) override;
    Status Remove(const QString &key) override;

    bool Available = true;
    QHash<QString, QString> Entries;
};

// The keyring in use: the system keyring unless a test installed another.
// The caller keeps ownership of what it installs; nullptr restores the
// system keyring.
PasswordStore &passwordStore();
void setPasswordStore(PasswordStore *store);

// Key of the password of server entry n (0 .. 4): "Password" + n.
QString ServerPasswordKey(int n);

// The password of server entry n; `Default` when none is kept. A value in
// the settings store is moved into the keyring (or, without a keyring, into
// this run's memory) and deleted from the store.
QString ReadServerPassword(SettingsStore &store, int n, const QString &Default);
// Keeps the password of server entry n in the keyring, or for this run only
// when there is no keyring.
void WriteServerPassword(int n, const QString &password);

// Forgets this run's passwords and the "no keyring" notice (tests).
void ResetSessionPasswords();
