/*
 * Dumps a value as JSON text, then escapes the characters a page could misread; scriptAssigning()
 * wraps that text in an assignment, with the name written as given.
 */
#include "tools/dgnconv/catalogue/script_data.h"

namespace dgnconv::catalogue {

std::string safeJson(const Json& value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // In JSON text these characters occur only inside strings, where the escape means the same
        // character, so a parser gets the original value back.
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                 (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else
            out += c;
    }
    return out;
}

std::string scriptAssigning(std::string_view name, const Json& value)
{
    return "window." + std::string(name) + " = " + safeJson(value) + ";\n";
}

}  // namespace dgnconv::catalogue
