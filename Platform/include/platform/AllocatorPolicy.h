// How the program's memory allocator keeps and gives back memory.
#ifndef PLATFORM_ALLOCATORPOLICY_H
#define PLATFORM_ALLOCATORPOLICY_H

namespace platform {

// Called once, first thing in main. Blocks below 32 MB come from the
// allocator's heaps, and up to 256 MB of freed memory stays there for the
// next blocks; the rest goes back to the system. Large short-lived lists
// (the edges of a region's rings, built again at every step of their
// mending) then reuse pages already mapped, instead of pages the system
// maps and clears anew one at a time, which on some virtual machines costs
// more than the work done in them. Image planes, larger, are mapped and
// given back as before.
void KeepFreedMemoryForReuse();

} // namespace platform

#endif
