// What the benchmarks that watch the screen share with the page: where an element is on the
// window, and the page at rest before an input is made.
#pragma once

#include <stdexcept>
#include <string>

#include "screen_watch.h"
#include "webdriver.h"

namespace e2e {

// The rectangle of the first element matching `xpath`, in window coordinates.
inline Rect rect_of(WebDriver& web, const std::string& xpath) {
    const Json r = web.execute(
        "const e = document.evaluate(arguments[0], document, null, "
        "XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;"
        "if (!e) return null; const r = e.getBoundingClientRect();"
        "return [Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)];",
        Json::array({xpath}));
    if (r.is_null()) throw std::runtime_error("not on the page: " + xpath);
    return {r[0], r[1], r[2], r[3]};
}

// Resolves once no finite animation or transition runs on the page and two more frames have been
// made: the page at rest, whatever the machine's load.
inline constexpr const char* kPageAtRest = R"JS(
    const done = arguments[arguments.length - 1];
    const busy = () => document.getAnimations().some((a) => a.playState === "running" &&
        a.effect && a.effect.getComputedTiming().iterations !== Infinity);
    const poll = () => busy() ? requestAnimationFrame(poll)
                              : requestAnimationFrame(() => requestAnimationFrame(() => done(null)));
    poll();
)JS";

}  // namespace e2e
