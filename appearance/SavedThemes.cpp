#include "appearance/SavedThemes.h"

namespace quirkstave
{

std::vector<SavedTheme>& savedThemeList ()
{
    static std::vector<SavedTheme> list;
    return list;
}

void loadSavedThemes (std::vector<SavedTheme>& list)
{
    list.clear ();
}

} // namespace quirkstave
