#include "app/quit_question.h"

#include "app/state.h"
#include "platform/userint.h"
#include "program/run.h"

#include <charconv>
#include <cmath>

std::string QuitDuringRunText(float setValue, uint8_t celsius, int32_t oneDecimal)
{
    std::string where = "its last set value";
    if (!std::isnan(setValue)) {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(setValue),
                                             std::chars_format::fixed, oneDecimal != 0 ? 1 : 0);
        if (ec == std::errc())
            where = std::string(buf, end) + (celsius != 0 ? " \u00b0C" : " \u00b0F");
    }
    return "A run is going. Quitting ends it: the program stops reading the controller, and "
           "the block stays at " +
           where + " with nothing watching it.\n\nQuit now?";
}

bool OperatorQuitConfirmed()
{
    if (programState.monitorState.load() != 2)
        return true;
    // A temperature program's own question names it, its step and where
    // the block stays.
    const std::string program = ProgramQuitQuestion();
    const std::string text =
        !program.empty()
            ? program
            : QuitDuringRunText(programState.controllerSetValue.load(),
                                programState.tempUnit.load(), programState.decimalPoint);
    // Enter and Escape both keep the run: a quit that was not meant costs
    // the run, one that was meant costs a click.
    const int button =
        GenericMessagePopup(QUIT_QUESTION_TITLE, text, "&Quit", "&Cancel", "", nullptr, 0, 0,
                            VAL_GENERIC_POPUP_BTN2, VAL_GENERIC_POPUP_BTN2, VAL_GENERIC_POPUP_BTN2);
    if (button != VAL_GENERIC_POPUP_BTN1)
        return false;
    if (!program.empty())
        EndProgramForQuit("the operator's Quit");
    return true;
}
