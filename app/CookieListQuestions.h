#pragma once
// What a browser's clean asks of the cookie keep and delete lists: whether a
// domain's cookies are kept, and the browser's delete list read again once
// its cookies were cleaned. The lists live in the cookie settings, on the
// main thread: both are asked there only.
#include <functional>
#include <string>

#include "CookieLists.h"

namespace ostrelle {

struct CookieListQuestions {
    std::function<bool(browsers::CookieBrowser browser, const std::string& domain)> allowedListContains;
    std::function<void(browsers::CookieBrowser browser)> refresh;
};

}  // namespace ostrelle
