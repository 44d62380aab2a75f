.pragma library

// A video track is two rows high; the audio track at least 40 pixels.
function trackHeight(isAudio, height) {
    return isAudio ? Math.max(40, height) : height * 2
}
