#include "Velk_Numeric.hpp"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace Velk::System {

namespace {

// One "C" locale object for the whole process; it is never freed, like the C library's own.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

double StringToDoubleC(const char* text, char** end)
{
    return strtod_l(text, end, CLocale());
}

long StringToLongC(const char* text, char** end, int base)
{
    return strtol_l(text, end, base, CLocale());
}

}  // namespace Velk::System
