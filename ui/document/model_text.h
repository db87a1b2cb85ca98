#pragma once
// The model's UTF-8 texts as the window shows them: in the user's language
// when the catalogue has the text (the fixed messages), as they are otherwise.
#include <QString>

#include <cstdint>
#include <string_view>

namespace SBFManager {

QString modelText(std::string_view text);
// "Sample N" in the user's language: a row's name in the list, its pane and
// the undo steps.
QString sampleLabelText(std::uint32_t label);

} // namespace SBFManager
