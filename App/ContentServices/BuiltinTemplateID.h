// The stable identifier of a built-in template, derived from its name, so the
// same template has the same identifier on every launch and every computer.
#pragma once

#include <string>
#include <string_view>

namespace tessary {

// A name-based UUID (version 5 layout over SHA-256 of
// "tessary.template.builtin.v1:" and the name) in its standard upper-case text form.
std::string builtinTemplateID(std::string_view name);

}  // namespace tessary
