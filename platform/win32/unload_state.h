// What the library's entry function learnt about the unload under way.
#pragma once

namespace plat {

// True once the process has begun to end (the system has then already ended
// every other thread of it).
bool ProcessEnding();
void NoteProcessEnding();

}  // namespace plat
