/*
 * Steps a date by one calendar day, carrying over month ends, leap days and year ends.
 */
#include "platform/platform.h"

#include <chrono>

namespace platform {

Date nextDay(const Date& d) {
    using namespace std::chrono;
    year_month_day ymd{year{d.year}, month{unsigned(d.month)}, day{unsigned(d.day)}};
    // An impossible date, such as 30 February, comes back unchanged.
    if (!ymd.ok()) return d;
    year_month_day next{sys_days{ymd} + days{1}};
    return {int(next.year()), int(unsigned(next.month())), int(unsigned(next.day()))};
}

}  // namespace platform
