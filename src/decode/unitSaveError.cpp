/*
 * Doubles each single quote in the message, wraps it in quotes inside the report text and shows
 * that in an error box via the UI thread.
 */
#include "decode/unitSaveError.h"

#include "platform/unitPlatform.h"

void ShowSaveError(const std::string& kind, const std::string& message)
{
    std::string quoted;
    quoted.reserve(message.size() + 2);
    for (char c : message) {
        quoted += c;
        // A doubled quote keeps the closing quote unambiguous: "it's" becomes "it''s".
        if (c == '\'') quoted += '\'';
    }
    const std::string text = "When saving a " + kind + " attachment: '" + quoted + "'";
    Platform().RunOnUiThread([&] { Platform().ShowMessage(text, "Error", MsgIcon::Error, MsgButtons::OK); });
}
