// The delegate's start-up index steps over the process's library: renames a
// quit interrupted, the index retry list, the turn backfill and its embedding
// migration, and the chunk and representation migrations.
#pragma once

namespace tessary {
struct StartUpServices;
}

namespace tessary::window {

void composeStartUpIndex(StartUpServices& startUp);

}  // namespace tessary::window
