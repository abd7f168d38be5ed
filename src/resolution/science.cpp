// Science: the turn's spending turned into levels, the trade report, and the
// inventions copied from trading partners.
#include "resolution/report.h"
#include "resolution/resolution.h"

using namespace resolution_detail;

void advanceScience(Game& g) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    Empire& ce = s.emp(cur);
    Report msg(g.console, isHuman(s, cur));
    const double universities = ce.universityCount;
    for (int f = 1; f <= kScienceFields; ++f) {
        const double level = ce.science[std::size_t(f)];
        const double cube = level * level * level;
        // What counts is capped by a cost growing with the cube of the level.
        const std::int32_t cap = floor32(cube * 1000);
        std::int32_t& spent = s.investment[std::size_t(f)];
        if (spent > cap) spent = cap;
        // Free research: a chance of one percent per university, added after
        // the cap.
        if (universities / 100 > double(g.randomUnit()) && ce.population > 0)
            spent = toInt32(double(spent) + double(g.randomUnit()) * 1000 *
                                                (universities / double(ce.population) * 50 + 1));
        float gain = 0;
        if (ce.population >= 100)
            gain = toSingle(divide(double(spent) * (universities / double(ce.population) * 50 + 1), cube * 10000));
        if (double(gain) > double(0.3f)) gain = 0.3f;
        ce.science[std::size_t(f)] = toSingle(level + double(gain));
        if (gain > 0) {
            msg.text("Your level of ").text(s.scienceFieldName[std::size_t(f)]).text(" has increased by:").gain(gain);
            msg.wait();
        }
    }
}

void reportTradeArea(Game& g) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    const Empire& ce = s.emp(cur);
    // An empire without land of its own has nothing to compare its trade area
    // with (the percentage would divide by zero); it gets no report.
    if (!isHuman(s, cur) || ce.landCount <= 0 || !(double(ce.tradeArea) > double(ce.landCount))) return;
    Report msg(g.console, true);
    msg.line();
    msg.text("Thanks to your diplomatic relations with other empires, you can trade on").line();
    msg.num(intSingle(double(ce.tradeArea) / double(ce.landCount) * 100)).text("% of the area of your own country.");
    msg.line();
    msg.wait();
}

void copyInventions(Game& g) {
    GameState& s = g.state;
    const int cur = s.currentEmpire;
    Empire& ce = s.emp(cur);
    Report msg(g.console, isHuman(s, cur));
    for (int e = 1; e <= s.empireCount; ++e) {
        const int rel = s.relation[cur][e];
        if (rel <= 2 || e == cur) continue;
        const Empire& partner = s.emp(e);
        for (int f = 1; f <= kScienceFields; ++f) {
            // read afresh: a copy in trade raises the chance for later fields
            const float chance = toSingle(double(rel - 2) * double(rel - 2) * double(ce.science[trade]) / 100);
            const std::size_t fi = std::size_t(f);
            if (g.randomUnit() < chance && ce.science[fi] < partner.science[fi]) {
                const float copiedGain = toSingle((double(partner.science[fi]) - double(ce.science[fi])) / 10);
                ce.science[fi] = toSingle(double(ce.science[fi]) + double(copiedGain));
                msg.line();
                msg.text("By copying an invention from ").text(partner.name).text(" your ");
                msg.text(s.scienceFieldName[fi]).text(" develops by:").gain(copiedGain);
                msg.wait();
            }
        }
    }
}
