#include "pages/Medias.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "TestPictures.h"
#include "TestSupport.h"
#include "data/Base.h"
#include "genealogy/Vivants.h"
#include "pages/ListesSite.h"
#include "pages/PageList.h"
#include "pages/Remplace.h"

namespace lignado {
namespace {

bool safeName(const std::string& path) {
  if (path.rfind(kMediaFolder, 0) != 0) return false;
  for (char c : path.substr(kMediaFolder.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
      return false;
  return true;
}

TEST(MediaSitePath, SafeNamesKeepTheFileNameAndExtension) {
  struct Case {
    std::string written, start, end;
  } cases[] = {
      {"photos/Pierre.jpg", "medias/pierre_", ".jpg"},
      {"C:\\Photos\\Mariage 1874.JPG", "medias/mariage_1874_", ".jpg"},
      {"/home/a/\xC9glise  de Brest (2).jpeg", "medias/eglise_de_brest_2_", ".jpeg"},
      {"Stra\xDF"
       "e \xC6\xD8\xFF.png",
       "medias/strasse_aoy_", ".png"},
      {"sans-extension", "medias/sans-extension_", ""},
      {".cache", "medias/cache_", ""},
      {"dossier/", "medias/media_", ""},
      {"a.b/c.\xE9x/", "medias/media_", ""},
      {"x.t\xE9<>f", "medias/x_", ".te_f"},
  };
  for (const Case& c : cases) {
    const std::string got = MediaSitePath(c.written);
    EXPECT_TRUE(got.starts_with(c.start)) << c.written << " -> " << got;
    EXPECT_TRUE(got.ends_with(c.end)) << c.written << " -> " << got;
    EXPECT_EQ(got.size(), c.start.size() + 8 + c.end.size()) << got;  // the mark between
    EXPECT_TRUE(safeName(got)) << got;
    EXPECT_EQ(MediaSitePath(c.written), got);  // stable
  }
}

TEST(MediaSitePath, SameFileNameElsewhereGivesAnotherName) {
  const std::string paths[] = {"a/photo.jpg",      "b/photo.jpg", "photo.jpg",
                               "C:\\x\\photo.jpg", "a/photo.JPG", "a/phot\xF4.jpg"};
  std::set<std::string> names;
  for (const std::string& p : paths) names.insert(MediaSitePath(p));
  EXPECT_EQ(names.size(), std::size(paths));
}

// Every media file in reach, allowed or not, and what becomes of it.
TEST(CopyMedia, OnlyMediaFilesFromTheMediaFolders) {
  namespace fs = std::filesystem;
  test::TempDir ged, site, outside, extra, hiddenParent;
  const std::string jpg = "\xFF\xD8\xFF\xE0 photo", png = "\x89PNG\r\n\x1A\n png";
  const std::string inHidden = hiddenParent.str() + ".cache/photos/";
  for (const std::string& d :
       {ged.str() + "photos", ged.str() + "autre", ged.str() + "scans/1900", ged.str() + ".ssh",
        ged.str() + ".cache", extra.str() + "famille", inHidden})
    fs::create_directories(d);
  const std::vector<std::pair<std::string, std::string>> files = {
      {ged.str() + "photos/a.jpg", jpg + "A"},
      {ged.str() + "autre/a.jpg", jpg + "A2"},
      {ged.str() + "scans/1900/Acte \xC3\xA9t\xC3\xA9.PNG", png},  // UTF-8 on disk
      {ged.str() + "acte.pdf", "%PDF-1.4 acte"},
      {ged.str() + "lettre.txt", "Ch\xE8re cousine,\r\n"},
      {ged.str() + ".ssh/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {ged.str() + ".ssh/cle.jpg", jpg + "cle"},
      {ged.str() + ".cache/x.jpg", jpg + "X"},
      {ged.str() + "photos/.cachee.jpg", jpg + "C"},
      {ged.str() + "faux.jpg", "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {ged.str() + "page.html", "<script>"},
      {ged.str() + "grande.jpg", jpg + std::string(100, 'g')},
      {outside.str() + "secret.jpg", jpg + "S"},
      {extra.str() + "famille/b.jpg", jpg + "B"},
      {extra.str() + "d.gif", "GIF89a D"},
      {inHidden + "c.jpg", jpg + "H"},
  };
  for (const auto& [path, bytes] : files) test::writeFile(path, bytes);
  fs::create_symlink(outside.str() + "secret.jpg", ged.str() + "lien.jpg");
  fs::create_symlink(ged.str() + "photos/a.jpg", ged.str() + "lien-dedans.jpg");
  fs::create_symlink(ged.str() + ".ssh", ged.str() + "cles");
  ASSERT_EQ(::mkfifo((ged.str() + "tube.jpg").c_str(), 0600), 0);

  TBD db;
  int32_t dead = db.NewPerson(), living = db.NewPerson(), other = db.NewPerson();
  db.SetPersonEvent(dead, kDeces, "1900", 2);
  db.SetPersonEvent(living, kNaissance, "2000", 2);
  const std::string refusedOutside = "Photo hors des dossiers autoris\xE9s : ",
                    refusedHidden =
                        "Photo cach\xE9"
                        "e (un nom commen\xE7"
                        "ant par un point) : ",
                    notFound = "Photo introuvable : ";
  struct Case {
    int32_t person;
    std::string written, content, line;  // content: of the copy (empty: none); line: the refusal
  } cases[] = {
      {dead, "photos/a.jpg", jpg + "A", ""},
      {dead, "autre/a.jpg", jpg + "A2", ""},  // same name, another file
      {dead, "C:\\Mes photos\\Acte \xE9t\xE9.png", png, ""},
      {dead, ged.str() + "acte.pdf", "%PDF-1.4 acte", ""},
      {dead, "lettre.txt", "Ch\xE8re cousine,\r\n", ""},
      {dead, "lien-dedans.jpg", jpg + "A", ""},  // a symlink that stays inside
      {dead, "famille/b.jpg", jpg + "B", ""},    // below a media folder the user added
      {dead, "C:\\x\\D.GIF", "GIF89a D", ""},
      {dead, inHidden + "c.jpg", jpg + "H", ""},  // a media folder may sit in a hidden one
      {dead, "photos/../photos/a.jpg", jpg + "A", ""},
      {dead, "photos/absente.jpg", "", notFound},
      {dead, "/etc/passwd", "", refusedOutside},
      {dead, outside.str() + "secret.jpg", "", refusedOutside},
      {dead, "../" + outside.path().filename().string() + "/secret.jpg", "", refusedOutside},
      {dead, "lien.jpg", "", refusedOutside},
      {dead, "C:\\Users\\jean\\.ssh\\id_rsa", "", notFound},  // the name is not searched there
      {dead, ".ssh/cle.jpg", "", refusedHidden},
      {dead, "cles/cle.jpg", "", refusedHidden},  // through a symlink to a hidden folder
      {dead, "C:\\x\\x.jpg", "", notFound},
      {dead, "photos/.cachee.jpg", "", refusedHidden},
      {dead, "faux.jpg", "", "Photo dont le contenu ne correspond pas \xE0 l'extension : "},
      {dead, "page.html", "",
       "Photo d'un type non publi\xE9 (ni image, PDF, texte, son ou vid\xE9o) : "},
      {dead, "grande.jpg", "", "Photo trop grande (plus de 64 octets) : "},
      {dead, "tube.jpg", "", "Photo qui n'est pas un fichier ordinaire : "},
      {dead, "photos", "", "Photo qui n'est pas un fichier ordinaire : "},
      {other, "photos/a.jpg", jpg + "A", ""},   // twice: one copy
      {living, "autre/a.jpg", jpg + "A2", ""},  // hidden, but another person shows the file
      {living, "/etc/hostname", "", ""},        // hidden only: not looked for
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    db.AddPersonMedia(c.person, {c.written, ""});
    if (!c.line.empty()) lines.push_back(c.line + c.written);
  }
  const TVivants hide(db, LivingMode::Hide, FixedClock({2024, 1, 1}));
  MediaCopy got = CopyMedia(db, {{ged.str(), extra.str(), inHidden}, 64}, site.str(), &hide);
  for (const Case& c : cases) {
    const std::string copy = site.str() + MediaSitePath(c.written);
    if (c.content.empty())
      EXPECT_FALSE(fs::exists(copy)) << c.written;
    else
      EXPECT_EQ(test::readFile(copy), c.content) << c.written;
  }
  EXPECT_EQ(got.written.size(), 10u);
  // These pictures are a few bytes only: copied, but not reduced, and said so.
  const auto unreduced = std::erase_if(got.missing, [](const std::string& line) {
    return line.starts_with("Vignette non faite : ");
  });
  EXPECT_EQ(unreduced, 8u);
  EXPECT_EQ(got.missing, lines);
  // Only the copies: no temporary file left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(site.str() + kMediaFolder), {}), 10);
}

// A build stopped after copying a living person's photo, then one that hides the living: the
// copy is recognised as ours and removed, so it is never uploaded; the user's files stay.
TEST(CopyMedia, CopiesOfAStoppedBuildAreRemovedByTheNextOne) {
  namespace fs = std::filesystem;
  test::TempDir ged, site;
  const std::string jpg = "\xFF\xD8\xFF\xE0 photo";
  test::writeFile(ged.path() / "vivant.jpg", jpg + "V");
  test::writeFile(ged.path() / "ancien.jpg", jpg + "A");
  TBD db;
  const int32_t living = db.NewPerson(), dead = db.NewPerson();
  db.SetPersonEvent(dead, kDeces, "1870", 2);
  db.SetPersonEvent(living, kNaissance, "2000", 2);
  db.AddPersonMedia(living, {"vivant.jpg", ""});
  db.AddPersonMedia(dead, {"ancien.jpg", ""});
  const std::string copy = site.str() + MediaSitePath("vivant.jpg");
  {
    TPageList stopped(site.path());
    ASSERT_EQ(stopped.Open(), "");
    ASSERT_EQ(CopyMedia(db, {{ged.str()}}, site.str(), nullptr, &stopped).written.size(), 2u);
  }  // never finished
  ASSERT_TRUE(fs::exists(copy));
  test::writeFile(site.path() / "medias/mien.jpg", jpg);
  const TVivants hide(db, LivingMode::Hide, FixedClock({2024, 1, 1}));
  TPageList next(site.path());
  ASSERT_EQ(next.Open(), "");
  const MediaCopy copied = CopyMedia(db, {{ged.str()}}, site.str(), &hide, &next);
  EXPECT_EQ(copied.written, std::vector<std::string>{MediaSitePath("ancien.jpg")});
  EXPECT_EQ(next.Finish(copied.written).removed, 1);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(site.path() / "medias/mien.jpg"));
}

TEST(FileSizeWords, OctetsKiloAndMega) {
  const std::pair<uint64_t, std::string> cases[] = {
      {0, "0 octet"},    {1, "1 octet"},      {1023, "1023 octets"},
      {1024, "1 Ko"},    {235520, "230 Ko"},  {1047552, "1023 Ko"},
      {1048576, "1 Mo"}, {1572864, "1,5 Mo"}, {104857600, "100 Mo"},
  };
  for (const auto& [bytes, words] : cases) EXPECT_EQ(FileSizeWords(bytes), words) << bytes;
}

// Each picture gets its two reduced copies once; a rebuild reuses them until its file changes.
TEST(CopyMedia, PicturesReducedOnceUprightAndMadeAgainWhenChanged) {
  namespace fs = std::filesystem;
  test::TempDir ged, site;
  test::writePicture(ged.str() + "debout.jpg", 1600, 1200, 6);
  test::writePicture(ged.str() + "scan.tif", 300, 600, 0);
  test::writeFile(ged.str() + "acte.pdf", "%PDF-1.4 acte");
  TBD db;
  const int32_t p = db.NewPerson();
  for (const char* f : {"debout.jpg", "scan.tif", "acte.pdf"}) db.AddPersonMedia(p, {f, ""});
  const struct {
    const char* file;
    int width, height;  // of the thumbnail; 0: none
  } pictures[] = {{"debout.jpg", 240, 320}, {"scan.tif", 160, 320}, {"acte.pdf", 0, 0}};
  const struct {
    const char* step;
    int reduced, reused;
  } steps[] = {{"first", 4, 0}, {"again", 0, 4}, {"touched", 2, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    if (std::string(step.step) == "touched")
      fs::last_write_time(ged.path() / "scan.tif",
                          fs::last_write_time(ged.path() / "scan.tif") + std::chrono::hours(1));
    TPageList list(site.path());
    ASSERT_EQ(list.Open(), "");
    const MediaCopy copy = CopyMedia(db, {{ged.str()}}, site.str(), nullptr, &list);
    EXPECT_EQ(copy.reduced, step.reduced);
    EXPECT_EQ(copy.reused, step.reused);
    EXPECT_EQ(copy.written.size(), 7u);
    EXPECT_TRUE(copy.missing.empty());
    for (const auto& pic : pictures) {
      const std::string original = MediaSitePath(pic.file);
      const MediaFacts* facts = copy.site->Facts(original);
      ASSERT_NE(facts, nullptr) << pic.file;
      EXPECT_EQ(facts->thumbnailSize.width, pic.width) << pic.file;
      EXPECT_EQ(facts->thumbnailSize.height, pic.height) << pic.file;
      if (!pic.width) continue;
      const PictureSize shown = PictureSizeOf(site.str() + facts->thumbnail);
      EXPECT_EQ(shown.width, pic.width) << pic.file;  // upright, as the page says
      EXPECT_EQ(shown.height, pic.height) << pic.file;
      EXPECT_LE(std::max(PictureSizeOf(site.str() + facts->pageSize).width,
                         PictureSizeOf(site.str() + facts->pageSize).height),
                kPageSide);
    }
    // Every file is the list's: a complete build keeps them all.
    EXPECT_EQ(list.Finish(copy.written).removed, 0);
  }
}

// What the lists and tags of a generation give: numbers of the files shown and copied only;
// pictures as pictures, documents as links.
TEST(MediaSite, ListsAndTagsOfACopy) {
  test::TempDir ged, site;
  test::writePicture(ged.str() + "photo.png", 50, 40, 0);
  test::writeFile(ged.str() + "bapteme.pdf", "%PDF-1.4 " + std::string(2000, 'x'));
  test::writeFile(ged.str() + "son.mp3", "ID3\x04 son");
  TBD db;
  const int32_t dead = db.NewPerson(), living = db.NewPerson();
  db.SetPersonEvent(dead, kDeces, "1900", 2);
  db.SetPersonEvent(living, kNaissance, "2000", 2);
  const int32_t birth = *db.Person(living)->EventList.begin();
  const int32_t death = *db.Person(dead)->EventList.begin();
  db.AddPersonMedia(dead, {"photo.png", "Portrait"});
  db.AddPersonMedia(dead, {"perdu.jpg", "Perdu"});
  db.Plus.EventFor(death).media.push_back({"bapteme.pdf",
                                           "Acte de d\xE9"
                                           "c\xE8s"});
  db.Plus.EventFor(birth).media.push_back({"son.mp3", ""});
  for (int32_t s : {1, 2}) {
    db.SourceRecord(s)->InUse = true;
    db.Plus.SourceFor(s).media.push_back({"son.mp3", "Entretien"});
  }
  db.SourceCount = 2;
  db.AddPersonSource(dead, 1);
  db.AddPersonSource(living, 2);  // cited by a hidden person only
  const TVivants hide(db, LivingMode::Hide, FixedClock({2024, 1, 1}));
  const MediaCopy copy = CopyMedia(db, {{ged.str()}}, site.str(), &hide);
  EXPECT_EQ(copy.missing, std::vector<std::string>{"Photo introuvable : perdu.jpg"});
  const MediaSiteScope scope(db, copy.site);
  const struct {
    std::string kind, a, b, list;
  } lists[] = {
      {"media", "1", "", "1"},                                    // the missing file is left out
      {"media_evenement", "1", "", "3"},                          // by event number
      {"media_evenement", "9", "", ""},  {"media", "2", "", ""},  // hidden
      {"media_evenement", "2", "", ""},  {"media_source", "1", "", "5"},
      {"media_source", "2", "", ""},
  };
  for (const auto& l : lists)
    EXPECT_EQ(ListeSite(db, l.kind, l.a, l.b, &hide).value_or("?"), l.list) << l.kind << l.a << l.b;
  const std::string tags =
      "<m\xE9\x64ia:image>|<m\xE9\x64ia:lien>|<m\xE9\x64ia:vignette>|<m\xE9\x64ia:largeur>";
  const std::pair<int32_t, std::string> values[] = {
      {1, "oui|Portrait (image PNG, " +
              FileSizeWords(copy.site->Facts(MediaSitePath("photo.png"))->bytes) + ")|" +
              ThumbnailPath(MediaSitePath("photo.png")) + "|50"},
      {3,
       "|Acte de d\xE9"
       "c\xE8s (PDF, 2 Ko)||"},
      {5, "|Entretien (son MP3, 8 octets)||"},
      {9, "|||"},
  };
  for (const auto& [m, want] : values)
    EXPECT_EQ(ExpandTags(db, m, tags, FixedClock({2024, 1, 1}), &hide), want) << m;
  EXPECT_EQ(ExpandTags(db, dead, "<premi\xE8re image>", FixedClock({2024, 1, 1}), &hide), "1");
}

}  // namespace
}  // namespace lignado
