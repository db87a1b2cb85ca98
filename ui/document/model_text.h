#pragma once
// The model's UTF-8 texts as the window shows them: in the user's language
// when the catalogue has the text (the fixed messages), as they are otherwise.
#include <QString>

#include <string_view>

namespace SBFManager {

QString modelText(std::string_view text);

} // namespace SBFManager
