/*
 * Passes typed text and numbered choices to the speaker as UTF-8 while reading is on, and cancels
 * speech when it is turned off.
 */
#include "engine/shell/page_reader.h"

#include "platform/sjis.h"

bool PageReader::setOn(bool on, std::string& why) {
  if (!on) {
    // Must come before on_ is cleared, because stop() cancels only while on() is true.
    stop();
    on_ = false;
    return true;
  }
  if (!speaker_) {
    why = "no speech in this run";
    return false;
  }
  if (!speaker_->ready(why)) return false;
  on_ = true;
  return true;
}

void PageReader::typedRun(const char* run, bool pageHasVoice) {
  if (on() && !pageHasVoice) speaker_->say(platform::sjisToUtf8(run));
}

void PageReader::choiceOffered(const std::vector<std::string>& rows) {
  if (!on()) return;
  // "1、はい。2、いいえ。"
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i)
    text += std::to_string(i + 1) + "\xe3\x80\x81" + platform::sjisToUtf8(rows[i]) + "\xe3\x80\x82";
  speaker_->say(text);
}

void PageReader::stop() {
  if (on()) speaker_->cancel();
}
