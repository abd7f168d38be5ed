// Reading an AI profile: 36 numbers in file order, nothing else.
#include "ai/ai.h"

#include "console/fatal.h"
#include "console/textfile.h"

#include <cstddef>

namespace {

// Visits the fields of a profile in file order.
template <typename F>
constexpr void eachField(AiProfile& p, F&& f) {
    f(p.foodWeight);
    f(p.resourceWeight);
    f(p.lostLandWeight);
    f(p.indirectRelationWeight);
    f(p.attackCostScale);
    f(p.attackCostSpread);
    f(p.distrustWeight);
    f(p.overseasPenalty);
    f(p.hostilityTrust);
    f(p.tradeProposalRate);
    f(p.friendshipProposalRate);
    f(p.allianceProposalRate);
    f(p.moraleFloorFactor);
    f(p.minimumTaxRate);
    for (int level = 1; level <= 5; ++level) f(p.threatWeight[static_cast<std::size_t>(level)]);
    f(p.warBudgetShare);
    f(p.peaceBudgetShare);
    f(p.developmentChance);
    f(p.churchShare);
    f(p.millShare);
    f(p.shipShare);
    f(p.universityChance);
    for (int s = 1; s <= kScienceFields; ++s) f(p.researchShare[static_cast<std::size_t>(s)]);
    f(p.navalReluctance);
    f(p.upkeepHorizon);
    f(p.dominanceOverOwn);
    f(p.dominanceOverAverage);
}

constexpr int fieldCount() {
    AiProfile p;
    int n = 0;
    eachField(p, [&n](float&) { ++n; });
    return n;
}
// The remembered numbers hold exactly the fields of a profile.
static_assert(fieldCount() == RememberedProfile::kNumbers);

TextFile openProfile(const std::string& fileName) {
    // The name comes from a scenario file: it may only name a file beside the
    // program, never reach into another directory.
    if (!isPlainFileName(fileName)) throw FatalError("Bad file name", fileName);
    // 36 numbers take a few hundred bytes; 64 KB leaves room for any layout.
    return TextFile::openRead(fileName, std::size_t(64) << 10);
}

AiProfile readProfile(TextFile& file) {
    AiProfile p;
    eachField(p, [&file](float& field) { field = file.readSingle(); });
    return p;  // anything after the 36th number is never read
}

}  // namespace

AiProfile loadAiProfile(const std::string& fileName) {
    TextFile file = openProfile(fileName);
    return readProfile(file);
}

AiProfile loadAiProfile(const std::string& fileName, RememberedProfile& memory, ChangeWatch* watch) {
    AiProfile p;
    auto remembered = [&] {
        std::size_t k = 0;
        eachField(p, [&](float& field) { field = memory.numbers[k++]; });
        return p;
    };
    // The name is checked first, whatever is remembered.
    if (!isPlainFileName(fileName)) throw FatalError("Bad file name", fileName);
    const bool same = memory.known && memory.fileName == fileName;
    // Nothing reported since the file was last vouched for: it is unchanged.
    if (watch && same && memory.watched && memory.watchGeneration == watch->generation()) return remembered();
    // Watched from before the file system is asked: a change after this
    // shows in the watch; one before it in what is asked and read now.
    const bool watched = watch && watch->watch(fileName);
    const std::uint64_t generation = watched ? watch->generation() : 0;
    memory.watched = false;  // until this look has succeeded
    // Taken before the file is read: a change after this shows next time.
    ++memory.lookups;
    const std::optional<FileIdentity> now = fileIdentity(fileName);
    auto vouched = [&] {
        memory.watched = watched;
        memory.watchGeneration = generation;
    };
    if (same && now && now->settled && memory.identity == now) {
        vouched();
        return remembered();
    }
    memory.identity.reset();  // until this read has succeeded
    TextFile file = openProfile(fileName);
    ++memory.reads;
    if (same && file.text() == memory.text) {
        // The same text reads as the same numbers.
        memory.identity = now;
        vouched();
        return remembered();
    }
    // A bad text throws here and leaves the memory of the last good one.
    p = readProfile(file);
    std::size_t k = 0;
    eachField(p, [&](float& field) { memory.numbers[k++] = field; });
    memory.fileName = fileName;
    memory.text = file.text();
    memory.known = true;
    memory.identity = now;
    vouched();
    return p;
}

AiProfile loadAiProfile(Game& game, const std::string& fileName) {
    for (RememberedProfile& memory : game.profiles)
        if (memory.fileName == fileName) return loadAiProfile(fileName, memory, &game.profileWatch);
    RememberedProfile& memory = game.profiles.emplace_back();
    memory.fileName = fileName;
    return loadAiProfile(fileName, memory, &game.profileWatch);
}
