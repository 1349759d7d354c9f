/*
 * Measures a leading number with one cursor that both lambdas advance, so the result is how far
 * the cursor got.
 */
#include "DecimalNumber.h"

namespace trv::render {

std::size_t decimalPrefix(std::string_view text) {
    std::size_t at = 0;
    auto skipSign = [&] {
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
    };
    auto skipDigits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - start;
    };
    skipSign();
    std::size_t digits = skipDigits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits += skipDigits();
    }
    // A sign or point alone, as in "-.", is no number.
    if (digits == 0)
        return 0;
    const std::size_t mantissa = at;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        skipSign();
        // Without exponent digits the "e" stays outside: "2em" gives 1, "2e5" gives 3.
        if (skipDigits() == 0)
            return mantissa;
    }
    return at;
}

} // namespace trv::render
