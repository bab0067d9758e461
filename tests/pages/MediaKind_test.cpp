#include "pages/MediaKind.h"

#include <gtest/gtest.h>

#include <string>

namespace lignado {
namespace {

TEST(MediaKindOf, ExtensionAndFirstBytesMustAgree) {
  using std::string;
  const string riff("RIFF\x10\0\0\0", 8);
  const MediaKind ok = MediaKind::Matches, bad = MediaKind::Mismatch, no = MediaKind::Unknown;
  struct Case {
    string ext, head;
    MediaKind want;
  } cases[] = {
      {"JPG", "\xFF\xD8\xFF\xE0\0\x10JFIF", ok},
      {"jpeg", "GIF89a", bad},
      {"jpg", "", bad},
      {"jpg", "\xFF\xD8", bad},
      {"jpg", "-----BEGIN OPENSSH PRIVATE KEY-----", bad},
      {"png", "\x89PNG\r\n\x1A\n", ok},
      {"png", "\x89PNG", bad},  // cut short
      {"gif", "GIF87a", ok},
      {"tif", string("MM\0*", 4), ok},
      {"webp", riff + "WEBPVP8 ", ok},
      {"wav", riff + "WEBPVP8 ", bad},
      {"avi", riff + "AVI LIST", ok},
      {"aif",
       "FORM\0\0\0\x10"
       "AIFF",
       bad},  // cut at its first zero byte
      {"aiff",
       string("FORM\0\0\0\x10"
              "AIFC",
              12),
       ok},
      {"pdf", "%PDF-1.7\n", ok},
      {"pdf", "<html><script>", bad},
      {"txt", "Bonjour,\r\n\xC3\xA9t\xC3\xA9 \xE9t\xE9\tfin\f", ok},
      {"txt", string("a\0b", 3), bad},
      {"txt", "\x1B]0;titre\x07", bad},
      {"rtf", "{\\rtf1\\ansi", ok},
      {"mp3", "ID3\x04", ok},
      {"mp3", "\xFF\xFB\x90", ok},
      {"mp3", "\xFF\x10", bad},
      {"ogg", "OggS\0", ok},
      {"flac", "fLaC", ok},
      {"mp4",
       string("\0\0\0\x18"
              "ftypmp42",
              12),
       ok},
      {"mov",
       string("\0\0\0\x08"
              "wide",
              8),
       ok},
      {"m4a", "ftyp", bad},  // the box type sits at offset 4
      {"webm", "\x1A\x45\xDF\xA3", ok},
      {"mpg", string("\0\0\1\xBA", 4), ok},
      {"html", "<html>", no},
      {"svg", "<svg onload=x>", no},
      {"", "\xFF\xD8\xFF", no},
      {"exe", "MZ", no},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MediaKindOf(c.ext, c.head), c.want) << c.ext << " / " << c.head;
}

}  // namespace
}  // namespace lignado
