/*
 * Returns std::generic_category's message for an errno value; empty for zero.
 */
#include "error_text.h"

#include <system_error>

namespace sbf {

std::string errnoText(int error)
{
    return error != 0 ? std::generic_category().message(error) : std::string();
}

} // namespace sbf
