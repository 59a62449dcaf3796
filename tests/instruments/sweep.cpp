#include "sweep.h"

namespace sweep {

Outcome Of(const DeviceStatus &status)
{
    Outcome o;
    o.Ok = status.ok();
    if (!o.Ok) {
        o.Kind = status.error().Kind;
        o.ErrorText = status.error().Text;
    }
    return o;
}

std::vector<Subject> &Subjects()
{
    static std::vector<Subject> subjects;
    return subjects;
}

Registrar::Registrar(std::initializer_list<Subject> subjects)
{
    for (const Subject &s : subjects)
        Subjects().push_back(s);
}

} // namespace sweep
