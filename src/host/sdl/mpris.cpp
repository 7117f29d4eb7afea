#include "host/sdl/mpris.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/sdl/input/events.h"
#include "host/sdl/run/close_request.h"
#include "host/shared/pause.h"
#include "host/sdl/video/window.h"
#include "sound/now_playing.h"

namespace {

constexpr char kServiceName[] = "org.mpris.MediaPlayer2.vortelix";
constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
constexpr char kTrackPathPrefix[] = "/org/vortelix/song/";
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr char kIdentity[] = "Vortelix";
constexpr char kDesktopEntry[] = "vortelix"; // package/vortelix.desktop
constexpr char kArtist[] = "Kaldora";
constexpr char kAlbum[] = "Vortelix";
// The program changes the song within a few frames of its key: a second Next meanwhile goes on
// from the song asked for, one later from the song playing.
constexpr int kAskedFrames = 35;

bool startTried = false;

struct MprisState {
    sd_bus* bus = nullptr;
    sd_bus_slot* rootSlot = nullptr;
    sd_bus_slot* playerSlot = nullptr;
    std::string sentStatus;  // the PlaybackStatus last announced
    int askedRow = kNoSong;  // a song Next or Previous asked for that the kit does not play yet
    int askedFramesLeft = 0; // until a key the program did not take (the intro's) is forgotten
    // Nothing read is left unhandled: what comes next comes through the connection. Not so
    // after the start, whose calls wait for their answers and keep what else came meanwhile.
    bool queueDrained = false;
};
MprisState state;

const char* currentStatus() {
    return mprisPlaybackStatus(songPlaying(), pauseActive());
}

// Leaves the bus, the service's name with it: the connection failed, or the frames have ended.
void dropBus() {
    sd_bus_slot_unref(state.playerSlot);
    sd_bus_slot_unref(state.rootSlot);
    sd_bus_flush_close_unref(state.bus);
    state = MprisState{};
}

// Whether the connection has something to read or to send, or sd-bus kept something read: a
// look that costs the frame one poll, where sd_bus_process would run its whole round.
bool busHasWork() {
    if (!state.queueDrained) {
        return true;
    }
    const int events = sd_bus_get_events(state.bus);
    if (events < 0) {
        return true; // sd_bus_process tells what went wrong
    }
    pollfd look{sd_bus_get_fd(state.bus), static_cast<short>(events), 0};
    return poll(&look, 1, 0) != 0;
}

int replyEmpty(sd_bus_message* message) {
    return sd_bus_reply_method_return(message, "");
}

int propertyTrue(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 1);
}

int propertyFalse(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 0);
}

int propertyNoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                      sd_bus_error*) {
    return sd_bus_message_append(reply, "as", 0);
}

// The player plays at its own speed only.
int propertyRate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
    return sd_bus_message_append(reply, "d", 1.0);
}

int propertyIdentity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                     sd_bus_error*) {
    return sd_bus_message_append(reply, "s", kIdentity);
}

int propertyDesktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                         void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "s", kDesktopEntry);
}

int propertyStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                   sd_bus_error*) {
    return sd_bus_message_append(reply, "s", currentStatus());
}

int propertyPosition(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                     sd_bus_error*) {
    return sd_bus_message_append(reply, "x", nowPlayingPositionUs());
}

int propertyMetadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                     sd_bus_error*) {
    const MprisTrack track = mprisTrackFor(songPlaying());
    int result = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (result >= 0) {
        result = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", track.trackId.c_str());
    }
    if (result >= 0 && track.lengthUs > 0) {
        result = sd_bus_message_append(reply, "{sv}", "mpris:length", "x", track.lengthUs);
    }
    if (result >= 0 && !track.title.empty()) {
        result = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", track.title.c_str());
    }
    if (result >= 0 && track.trackNumber > 0) {
        result = sd_bus_message_append(reply, "{sv}", "xesam:trackNumber", "i", track.trackNumber);
    }
    if (result >= 0 && songPlaying().playing) {
        result = sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1, kArtist);
        if (result >= 0) {
            result = sd_bus_message_append(reply, "{sv}", "xesam:album", "s", kAlbum);
        }
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(reply);
    }
    return result;
}

int methodRaise(sd_bus_message* message, void*, sd_bus_error*) {
    windowRaise();
    return replyEmpty(message);
}

int methodQuit(sd_bus_message* message, void*, sd_bus_error*) {
    closeRequest();
    return replyEmpty(message);
}

// The song key of the song a step away, pressed and released as a tap would be.
int stepSong(sd_bus_message* message, int step) {
    const int from = state.askedRow != kNoSong ? state.askedRow : songPlaying().row;
    state.askedRow = songRowAfter(from, step);
    state.askedFramesLeft = kAskedFrames;
    eventsSendKey(songKeyFor(state.askedRow));
    return replyEmpty(message);
}

int methodNext(sd_bus_message* message, void*, sd_bus_error*) {
    return stepSong(message, +1);
}

int methodPrevious(sd_bus_message* message, void*, sd_bus_error*) {
    return stepSong(message, -1);
}

// The pause key's pause, taken or left as asked.
int pauseAs(sd_bus_message* message, bool paused) {
    if (pauseActive() != paused) {
        pauseToggle();
    }
    return replyEmpty(message);
}

int methodPlay(sd_bus_message* message, void*, sd_bus_error*) {
    return pauseAs(message, false);
}

// The music disk has no stop of its own: Stop and Pause both hold the run where it is.
int methodPause(sd_bus_message* message, void*, sd_bus_error*) {
    return pauseAs(message, true);
}

int methodPlayPause(sd_bus_message* message, void*, sd_bus_error*) {
    return pauseAs(message, !pauseActive());
}

// CanSeek is false, so a seek does nothing, as the interface has it.
int methodIgnoredSeek(sd_bus_message* message, void*, sd_bus_error*) {
    return replyEmpty(message);
}

int methodOpenUri(sd_bus_message*, void*, sd_bus_error* error) {
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "Vortelix plays its own disk only");
}

const sd_bus_vtable rootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", methodRaise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", methodQuit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", propertyTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", propertyTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", propertyFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", propertyIdentity, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", propertyDesktopEntry, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", propertyNoStrings, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", propertyNoStrings, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

const sd_bus_vtable playerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", methodNext, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", methodPrevious, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", methodPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", methodPlayPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", methodPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", methodPlay, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", methodIgnoredSeek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", methodIgnoredSeek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", methodOpenUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", propertyStatus, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Rate", "d", propertyRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MinimumRate", "d", propertyRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", propertyRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", propertyMetadata, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Position", "x", propertyPosition, 0, 0), // read when asked, never announced
    SD_BUS_PROPERTY("CanGoNext", "b", propertyTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoPrevious", "b", propertyTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanPlay", "b", propertyTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanPause", "b", propertyTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanSeek", "b", propertyFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanControl", "b", propertyTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

// The well-known name, or when another run holds it one of this run's own.
bool takeName(sd_bus* bus) {
    if (sd_bus_request_name(bus, kServiceName, 0) >= 0) {
        return true;
    }
    const std::string instance =
        std::string(kServiceName) + ".instance" + std::to_string(static_cast<long>(getpid()));
    return sd_bus_request_name(bus, instance.c_str(), 0) >= 0;
}

void announce(const char* property, const char* other = nullptr) {
    if (state.bus == nullptr) {
        return;
    }
    if (sd_bus_emit_properties_changed(state.bus, kObjectPath, kPlayerInterface, property, other,
                                       nullptr) < 0) {
        dropBus();
    }
}

} // namespace

MprisTrack mprisTrackFor(const SongPlaying& song) {
    MprisTrack track;
    if (!song.playing) {
        track.trackId = kNoTrack;
        return track;
    }
    // A module the table does not name still gets a path of its own, apart from the songs'.
    track.trackId = std::string(kTrackPathPrefix) +
                    (song.row == kNoSong ? std::string("other") : std::to_string(song.row));
    track.title = song.title;
    track.trackNumber = song.row >= kFirstSongRow ? song.row : 0;
    track.lengthUs = song.lengthUs;
    return track;
}

const char* mprisPlaybackStatus(const SongPlaying& song, bool paused) {
    if (paused) {
        return "Paused";
    }
    return song.playing ? "Playing" : "Stopped";
}

void mprisStart() {
    if (startTried) {
        return;
    }
    startTried = true;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') {
        return;
    }
    if (sd_bus_open_user(&state.bus) < 0) {
        state.bus = nullptr;
        return;
    }
    if (sd_bus_add_object_vtable(state.bus, &state.rootSlot, kObjectPath, kRootInterface,
                                 rootVtable, nullptr) < 0 ||
        sd_bus_add_object_vtable(state.bus, &state.playerSlot, kObjectPath, kPlayerInterface,
                                 playerVtable, nullptr) < 0 ||
        !takeName(state.bus)) {
        dropBus();
        return;
    }
    state.sentStatus = currentStatus();
    std::atexit(dropBus); // nothing answers once the frames have ended
}

void mprisProcessPending() {
    if (state.askedFramesLeft > 0 && --state.askedFramesLeft == 0) {
        state.askedRow = kNoSong;
    }
    if (state.bus == nullptr || !busHasWork()) {
        return;
    }
    int result = 0;
    do { // each call handles one message, or sends what waits; 0 once nothing is left
        result = sd_bus_process(state.bus, nullptr);
    } while (result > 0);
    if (result < 0) {
        dropBus(); // the bus went away: the run goes on as without one
        return;
    }
    state.queueDrained = true;
}

void mprisSongChanged() {
    state.askedRow = kNoSong;
    state.sentStatus = currentStatus();
    announce("Metadata", "PlaybackStatus");
}

void mprisStatusChanged() {
    if (state.bus == nullptr || state.sentStatus == currentStatus()) {
        return;
    }
    state.sentStatus = currentStatus();
    announce("PlaybackStatus");
}
