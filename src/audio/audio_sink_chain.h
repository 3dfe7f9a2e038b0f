// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

typedef struct _GstElement GstElement;

/// The audio sink bin that the engine's playbin plays into: the effect elements in a fixed order, then
/// the output. Built once and always linked, so that effects change element properties live instead of
/// relinking.
namespace audio_sink_chain {

/// @brief An element of @p factory named @p name; throws AudioEngineException naming the factory when its
/// plugin is missing.
GstElement* makeElement(const char* factory, const char* name);

/// @brief The output: "autoaudiosink" unless the setting "audio_sink" describes another (a gst-launch
/// fragment).
GstElement* makeSink();

/// @brief The whole chain as one bin with a "sink" pad: convert, float caps, ReplayGain ("replaygain",
/// "rg_limiter"; there when the plugin is), scaletempo, pitch,
/// spectrum, equalizer, panorama, boost, limiter, ceiling, volume, user volume, convert, output. Elements
/// are reached by their names ("scaletempo", "pitch", "spectrum", "equalizer", "panorama", "boost",
/// "limiter", "ceiling", "volume", "user_volume", "sink"); the limiter and its ceiling are there only when
/// the rglimiter plugin is. Throws AudioEngineException when a required element is missing.
GstElement* buildSinkBin();

/// @brief Whether anything reads the level the spectrum measures (true at first). While nothing does,
/// or while the spectrum posts no messages, its buffers skip it untouched.
void setSpectrumWanted(GstElement* spectrum, bool wanted);

/// @brief Brings the pitch shifter or the ReplayGain volume into the flow (true) or takes it out
/// (false), with a short crossfade at the next buffer. Out of the flow it costs nothing; the engine
/// keeps the shifter out at pitch 1.0 and ReplayGain out while it is off.
void setEffectEngaged(GstElement* element, bool engaged);

} // namespace audio_sink_chain
