#pragma once

#include <string_view>

namespace quirkstave::standin
{
constexpr std::string_view marker = "Stand-in: ";

/** Whether a stand-in's text starts with the marker and says something after it. */
constexpr bool isMarked (std::string_view text) noexcept
{
    return text.size () > marker.size () && text.substr (0, marker.size ()) == marker;
}
} // namespace quirkstave::standin

/** Marks code that stands in for a part not built yet; the text says what it waits for.
    scripts/stand-ins lists every marker (this one and comments starting "Stand-in:"). It costs
    nothing at run time and may stand at namespace, class or block scope. */
#define QUIRKSTAVE_STAND_IN(what)                                                                                      \
    static_assert (::quirkstave::standin::isMarked (what), "a stand-in's text starts \"Stand-in: \" and says what "    \
                                                           "it waits for")
