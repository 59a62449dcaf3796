// Profile files (settings, language files, calibrated maps) over arbitrary bytes.
#include "fuzzkit.h"

#include "platform/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const rtl::IniFile ini = rtl::IniFile::fromBytes(FuzzBytes(data, size));
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section)) {
            ini.readString(section, key);
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
        }
    return 0;
}
