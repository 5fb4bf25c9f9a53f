#pragma once
// One layout may make at most so many display items and path commands. Past the limit the
// builders keep their boxes' sizes and add nothing, and the layout says it was cut, so a
// hostile formula (thousands of towering delimiters) costs bounded time and memory.
#include <cstdint>

namespace tesk::latex {

class LayoutBudget {
public:
    static constexpr std::int64_t defaultLimit = 1'000'000;
    explicit LayoutBudget(std::int64_t limit = defaultLimit) : left_(limit) { }

    // Takes n units; false (and nothing taken, ever again) once the budget cannot pay.
    bool take(std::int64_t n)
    {
        if (cut_ || n > left_) {
            cut_ = true;
            return false;
        }
        left_ -= n;
        return true;
    }
    bool cut() const { return cut_; }
    std::int64_t left() const { return left_; }

private:
    std::int64_t left_;
    bool cut_ = false;
};

} // namespace tesk::latex
