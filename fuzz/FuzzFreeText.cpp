// The readers of results, times, placements and dates typed as free text: each reads a value it
// can be certain of, or says it cannot.
#include "dogs/FreeText.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::view(data, size));
    const bool blank = text.trimmed().isEmpty();

    const FreeText::Reading<double> seconds = FreeText::seconds(text);
    if (seconds.isRead())
        FUZZ_CHECK(std::isfinite(seconds.value) && seconds.value > 0);
    const FreeText::Reading<double> number = FreeText::number(text);
    if (number.isRead())
        FUZZ_CHECK(std::isfinite(number.value) && number.value >= 0);
    const FreeText::Reading<int> placement = FreeText::placement(text);
    if (placement.isRead())
        FUZZ_CHECK(placement.value >= 1);
    const FreeText::Reading<QDate> date = FreeText::courseDate(text);
    if (date.isRead())
        FUZZ_CHECK(date.value.isValid());
    const FreeText::Reading<FreeText::Outcome> outcome = FreeText::outcome(text);

    for (const FreeText::State state : {seconds.state, number.state, placement.state, date.state, outcome.state})
        FUZZ_CHECK((state == FreeText::State::Empty) == blank);
    return 0;
}
