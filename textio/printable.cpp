#include "printable.h"

std::string printable(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 15];
        }
    }
    return shown;
}

std::string quotedName(std::string_view name)
{
    std::string shown(1, '\'');
    shown += printable(name);
    shown += '\'';
    return shown;
}
