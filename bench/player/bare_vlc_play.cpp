// A bare libVLC player as a viewer would launch one for an address: nothing but libVLC, its
// frames in RV32 at the size libVLC proposes through the same callbacks the kit uses. It prints
// the monotonic clock (CLOCK_MONOTONIC, shared by every process) at its first display callback,
// so the caller times it from just before its exec:
//
//   bench_bare_vlc_play URL [libVLC arguments...]  ->  "bare first_ns=N"

#include <vlc/vlc.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

struct Frames {
    std::vector<unsigned char> buffer;
    std::mutex mutex;
    std::condition_variable shown;
    long long firstNs = -1;
};

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [libVLC arguments...]\n", argv[0]);
        return 2;
    }
    Frames frames;
    libvlc_instance_t* vlc = libvlc_new(argc - 2, argv + 2);
    if (!vlc) return 1;
    libvlc_media_t* medium = libvlc_media_new_location(vlc, argv[1]);
    libvlc_media_player_t* player = libvlc_media_player_new_from_media(medium);
    libvlc_video_set_callbacks(
        player,
        [](void* o, void** planes) -> void* {
            planes[0] = static_cast<Frames*>(o)->buffer.data();
            return nullptr;
        },
        nullptr,
        [](void* o, void*) {
            auto* f = static_cast<Frames*>(o);
            const long long now = monotonicNs();
            std::lock_guard lock(f->mutex);
            if (f->firstNs < 0) {
                f->firstNs = now;
                f->shown.notify_all();
            }
        },
        &frames);
    libvlc_video_set_format_callbacks(
        player,
        [](void** o, char* chroma, unsigned* w, unsigned* h, unsigned* pitches,
           unsigned* lines) -> unsigned {
            auto* f = static_cast<Frames*>(*o);
            std::memcpy(chroma, "RV32", 4);
            pitches[0] = *w * 4;
            lines[0] = *h;
            f->buffer.resize(size_t(pitches[0]) * lines[0] + 64);
            return 1;
        },
        nullptr);
    libvlc_media_player_play(player);
    long long first = -1;
    {
        std::unique_lock lock(frames.mutex);
        frames.shown.wait_for(lock, std::chrono::seconds(60), [&] { return frames.firstNs >= 0; });
        first = frames.firstNs;
    }
    std::printf("bare first_ns=%lld\n", first);
    std::fflush(stdout);
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    libvlc_media_release(medium);
    libvlc_release(vlc);
    return first >= 0 ? 0 : 1;
}
