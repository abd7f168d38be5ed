// Reading an AI profile: 36 numbers in file order, nothing else.
#include "ai/ai.h"

#include "console/fatal.h"
#include "console/textfile.h"

AiProfile loadAiProfile(const std::string& fileName) {
    // The name comes from a scenario file: it may only name a file beside the
    // program, never reach into another directory.
    if (!isPlainFileName(fileName)) throw FatalError("Bad file name", fileName);
    TextFile file = TextFile::openRead(fileName);
    AiProfile p;
    auto next = [&file](float& field) { field = file.readSingle(); };
    next(p.foodWeight);
    next(p.resourceWeight);
    next(p.lostLandWeight);
    next(p.indirectRelationWeight);
    next(p.attackCostScale);
    next(p.attackCostSpread);
    next(p.distrustWeight);
    next(p.overseasPenalty);
    next(p.hostilityTrust);
    next(p.tradeProposalRate);
    next(p.friendshipProposalRate);
    next(p.allianceProposalRate);
    next(p.moraleFloorFactor);
    next(p.minimumTaxRate);
    for (int level = 1; level <= 5; ++level) next(p.threatWeight[static_cast<std::size_t>(level)]);
    next(p.warBudgetShare);
    next(p.peaceBudgetShare);
    next(p.developmentChance);
    next(p.churchShare);
    next(p.millShare);
    next(p.shipShare);
    next(p.universityChance);
    for (int s = 1; s <= kScienceFields; ++s) next(p.researchShare[static_cast<std::size_t>(s)]);
    next(p.navalReluctance);
    next(p.upkeepHorizon);
    next(p.dominanceOverOwn);
    next(p.dominanceOverAverage);
    return p;  // the file closes here; anything after the 36th number is never read
}
