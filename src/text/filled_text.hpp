// Texts with named places to fill: "{file}: cannot be read: {cause}". A translation may put the
// places in another order; msgfmt checks that it keeps every one (the template marks these
// texts python-brace-format).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zumplek {

struct Field {
    std::string_view name;
    std::string_view value;
};

// `pattern` with each {name} replaced by the value of its field; "{{" and "}}" stand for one
// brace. A place without a field stays as it is written, so a fault shows in the message.
std::string fill(std::string_view pattern, std::initializer_list<Field> fields);

}  // namespace zumplek
