// The sound subsystem's own texts, in CP932 as the engine shows and traces them.
#pragma once

namespace audiomsg {
// "ﾌｧｲﾙ[%s]から指定されたﾌｧｲﾙ[%s]が見つかりません"
inline constexpr const char* NotFound =
    "\xcc\xa7\xb2\xd9[%s]\x82\xa9\x82\xe7\x8ew\x92\xe8\x82\xb3\x82\xea\x82\xbd\xcc\xa7\xb2\xd9[%s]\x82\xaa\x8c\xa9"
    "\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "%s(%s)再生"
inline constexpr const char* Playing = "%s(%s)\x8d\xc4\x90\xb6";
// "DirectSoundオブジェクトの作成に失敗"
inline constexpr const char* DeviceCreateFailed =
    "DirectSound\x83I\x83u\x83W\x83\x46\x83N\x83g\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94s";
// "セカンダリ・バッファの作成に失敗"
inline constexpr const char* SecondaryBufferFailed =
    "\x83Z\x83J\x83\x93\x83_\x83\x8a\x81\x45\x83o\x83\x62\x83t\x83@\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94s";
// "DirectSound初期化失敗" (the text of error 15)
inline constexpr const char* DeviceInitFailed = "DirectSound\x8f\x89\x8a\xfa\x89\xbb\x8e\xb8\x94s";
// "ﾌｪｰﾄﾞｱｳﾄ%uﾐﾘ秒"
inline constexpr const char* FadeOut = "\xcc\xaa\xb0\xc4\xde\xb1\xb3\xc4%u\xd0\xd8\x95\x62";
// "ﾌｪｰﾄﾞｱｳﾄ完了"
inline constexpr const char* FadeOutDone = "\xcc\xaa\xb0\xc4\xde\xb1\xb3\xc4\x8a\xae\x97\xb9";
// "CD停止"
inline constexpr const char* CdStopped = "CD\x92\xe2\x8e~";
// "WAVE停止"
inline constexpr const char* WaveStopped = "WAVE\x92\xe2\x8e~";
// "CDﾄﾗｯｸ %d %s再生 %s"
inline constexpr const char* CdTrackPlaying = "CD\xc4\xd7\xaf\xb8 %d %s\x8d\xc4\x90\xb6 %s";
// "ﾙｰﾌﾟ"
inline constexpr const char* Loop = "\xd9\xb0\xcc\xdf";
// "ｳｪｲﾄ"
inline constexpr const char* Wait = "\xb3\xaa\xb2\xc4";
// "CD再生失敗 ﾄﾗｯｸ %d"
inline constexpr const char* CdPlayFailed = "CD\x8d\xc4\x90\xb6\x8e\xb8\x94s \xc4\xd7\xaf\xb8 %d";
// Captions of the sound device's message boxes.
inline constexpr const char* CaptionEngine = "NVQ";
inline constexpr const char* CaptionError = "Error";
}  // namespace audiomsg
