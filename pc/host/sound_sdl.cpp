// SDL2's audio queue, loaded when the first sound plays (as the window loads SDL2 when
// it first opens, so that a run without sound starts without the library).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include "pc/host/sdl_library.h"
#include "pc/host/sound_device.h"

namespace pc {

namespace {

// The SDL functions used here, each pointer typed from its declaration in SDL.h. One missing name
// clears ok, and SoundDevice::open then refuses.
struct SdlAudio : SdlLibraryHandle {
    decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) QueueAudio = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;

    SdlAudio() {
        if (!handle) return;
        load(ClearQueuedAudio, "SDL_ClearQueuedAudio");
        load(CloseAudioDevice, "SDL_CloseAudioDevice");
        load(GetError, "SDL_GetError");
        load(GetQueuedAudioSize, "SDL_GetQueuedAudioSize");
        load(InitSubSystem, "SDL_InitSubSystem");
        load(OpenAudioDevice, "SDL_OpenAudioDevice");
        load(PauseAudioDevice, "SDL_PauseAudioDevice");
        load(QueueAudio, "SDL_QueueAudio");
        load(QuitSubSystem, "SDL_QuitSubSystem");
        load(SetHint, "SDL_SetHint");
    }
};

// The library is loaded at the first call, and later calls share the same table.
const SdlAudio& sdl() {
    static const SdlAudio library;
    return library;
}

}  // namespace

// Created only after InitSubSystem has succeeded, so the destructor can always undo it; the device
// is closed only if one was opened.
struct SoundDevice::Impl {
    SDL_AudioDeviceID id = 0;
    ~Impl() {
        if (id) sdl().CloseAudioDevice(id);
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
    }
};

std::unique_ptr<SoundDevice> SoundDevice::open(uint32_t rate, int channels, std::string& why) {
    if (!sdl().ok) {
        why = "no SDL2 library";
        return nullptr;
    }
    // Set before the subsystem starts, since SDL reads the hint while initialising.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the machine's
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = sdl().GetError();
        return nullptr;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = uint8_t(channels);
    want.samples = 512;  // small device buffers: the queue is what keeps the sound going
    // Made before the device is opened, so that a failed open still quits the audio subsystem on
    // return.
    auto impl = std::make_unique<Impl>();
    impl->id = sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
    if (impl->id == 0) {
        why = sdl().GetError();
        return nullptr;
    }
    // SDL opens a device paused; without this call the queue would never drain.
    sdl().PauseAudioDevice(impl->id, 0);
    return std::unique_ptr<SoundDevice>(new SoundDevice(std::move(impl)));
}

SoundDevice::SoundDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SoundDevice::~SoundDevice() = default;

void SoundDevice::push(const int16_t* samples, size_t count) {
    // SDL counts bytes and this class counts samples, hence the factor of two here and the
    // division in queued.
    if (count) sdl().QueueAudio(impl_->id, samples, uint32_t(count * sizeof(int16_t)));
}

// Samples of all channels together: 3528 queued bytes are 1764 samples, or 882 stereo frames.
size_t SoundDevice::queued() const { return sdl().GetQueuedAudioSize(impl_->id) / sizeof(int16_t); }

void SoundDevice::clear() { sdl().ClearQueuedAudio(impl_->id); }

}  // namespace pc
