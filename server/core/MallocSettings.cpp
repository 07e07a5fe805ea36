// jemalloc's settings for the server's programs, read by the allocator as it starts. The server
// runs one worker per database connection (128 by default), and with jemalloc's defaults (four
// arenas a core, thread caches of up to 200 blocks a size, freed pages kept for ten seconds)
// 200 phones took it from 94 to 134 MB. Eight arenas, small thread caches for blocks up to
// 4 KiB, and freed pages given back within a second keep it at 82 MB. Giving them back at once
// costs a system call on most frees and cut the check-around rate to a fifth; no thread caches
// at all cut the load test's rate to a third.
extern "C" {
// jemalloc looks this name up.
const char* malloc_conf =
    "narenas:8,tcache_max:4096,tcache_nslots_small_max:16,tcache_nslots_large:4,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
