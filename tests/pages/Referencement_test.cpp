#include "pages/Referencement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "pages/PageList.h"

namespace lignado {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SiteAddress, CheckedAndNormalised) {
  const std::string bad = "Adresse du site invalide : \xAB ";
  struct Case {
    const char* typed;  // UTF-8
    const char* url;
    std::string complaint;
  } cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {" HTTPS://Exemple.Invalid ", "https://exemple.invalid/", ""},
      {"http://localhost:8080/arbre", "http://localhost:8080/arbre/", ""},
      {"https://[::1]:443/a b", "",
       bad + "https://[::1]:443/a b \xBB (ni blanc ni caract\xE8re de "
             "contr\xF4le dans une adresse)."},
      {"https://[::1]/G\xC3\xA9n\xC3\xA9"
       "alogie/",
       "https://[::1]/G%C3%A9n%C3%A9alogie/", ""},
      {"https://h.invalid/a=b|c$d%41%zz", "https://h.invalid/a%3Db%7Cc%24d%41%25zz/", ""},
      {"ftp://h.invalid/", "",
       bad + "ftp://h.invalid/ \xBB (elle doit commencer par http:// ou "
             "https://)."},
      {"exemple.invalid", "",
       bad + "exemple.invalid \xBB (elle doit commencer par http:// ou "
             "https://)."},
      {"https://h.invalid/?p=1", "",
       bad + "https://h.invalid/?p=1 \xBB (ni \xAB ? \xBB ni \xAB # "
             "\xBB dans l'adresse d'un site)."},
      {"https://moi:secret@h.invalid/", "",
       bad + "https://moi:secret@h.invalid/ \xBB (ni nom "
             "d'utilisateur ni mot de passe dans l'adresse "
             "d'un site)."},
      {"https://h.invalid:0/", "",
       bad + "https://h.invalid:0/ \xBB (le port doit \xEAtre un "
             "nombre de 1 \xE0 65535)."},
      {"https://", "", bad + "https:// \xBB (le nom du serveur manque)."},
      {"https://g\xC3\xA9n\xC3\xA9.invalid/", "",
       bad + "https://g\xE9n\xE9.invalid/ \xBB (le nom du serveur ne peut contenir que des "
             "lettres sans accent, des chiffres, des points et des tirets)."},
      {"https://a..b/", "",
       bad + "https://a..b/ \xBB (le nom du serveur ne peut contenir que des "
             "lettres sans accent, des chiffres, des points et des tirets)."},
  };
  for (const Case& c : cases) {
    const SiteAddress a = CheckSiteAddress(c.typed);
    EXPECT_EQ(a.url, c.url) << c.typed;
    EXPECT_EQ(a.complaint, c.complaint) << c.typed;
  }
  EXPECT_EQ(SiteFileAddress("https://h.invalid/", "nom|n=3 \xE9t\xE9.html"),
            "https://h.invalid/nom%7Cn%3D3%20%C3%A9t%C3%A9.html");
}

TEST(Robots, EachModeAndTheSitemapLine) {
  struct Case {
    RobotsMode mode;
    const char* url;
    size_t refusedAgents;  // groups "User-agent: NAME\nDisallow: /"
    const char* everyone;
    bool sitemap;
  } cases[] = {
      {RobotsMode::Search, "https://h.invalid/a/", 11, "User-agent: *\nDisallow:\n", true},
      {RobotsMode::Search, "", 11, "User-agent: *\nDisallow:\n", false},
      {RobotsMode::All, "https://h.invalid/", 0, "User-agent: *\nDisallow:\n", true},
      {RobotsMode::None, "", 0, "User-agent: *\nDisallow: /\n", false},
  };
  for (const Case& c : cases) {
    const std::string text = RobotsText(c.mode, c.url);
    size_t refused = 0;
    for (std::string_view agent : AiCrawlers())
      refused += count(text, "User-agent: " + std::string(agent) + "\nDisallow: /\n");
    EXPECT_EQ(refused, c.refusedAgents) << RobotsModeName(c.mode);
    EXPECT_EQ(count(text, "User-agent:"), c.refusedAgents + 1) << text;
    EXPECT_NE(text.find(c.everyone), std::string::npos) << text;
    EXPECT_EQ(text.find("Sitemap: " + std::string(c.url) + "sitemap.xml\n") != std::string::npos,
              c.sitemap)
        << text;
    EXPECT_EQ(RobotsModeNamed(RobotsModeName(c.mode)), c.mode);
  }
  EXPECT_EQ(AiCrawlers().size(), 11u);
  EXPECT_FALSE(RobotsModeNamed("tous"));
}

using Files = std::vector<std::pair<std::string, std::string>>;

Files sitemap(const std::vector<std::string>& names, const std::vector<bool>& noIndex,
              int* listed) {
  Files files;
  SitemapFiles(
      "https://h.invalid/", names, noIndex,
      [&](const std::string& name, const std::string& bytes) {
        files.emplace_back(name, bytes);
        return true;
      },
      listed);
  return files;
}

// Only HTML pages without their bit are listed; beyond the limit, an index over the parts.
TEST(Sitemap, OneFileThenAnIndexBeyondTheLimit) {
  std::vector<std::string> names(kSitemapMaxUrls + 3, "p.html");
  names[0] = "index.html";
  names[1] = "cache.html";
  names[2] = "style.css";
  std::vector<bool> noIndex(3, false);
  noIndex[1] = true;
  int listed = 0;
  Files files = sitemap(names, noIndex, &listed);
  EXPECT_EQ(listed, static_cast<int>(kSitemapMaxUrls) + 1);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].first, "sitemap.xml");
  EXPECT_EQ(count(files[0].second, "<sitemap><loc>"), 2u);
  EXPECT_NE(files[0].second.find("<loc>https://h.invalid/sitemap-2.xml</loc>"), std::string::npos);
  EXPECT_EQ(files[1].first, "sitemap-1.xml");
  EXPECT_EQ(count(files[1].second, "<url><loc>"), kSitemapMaxUrls);
  EXPECT_NE(files[1].second.find("<url><loc>https://h.invalid/index.html</loc>"),
            std::string::npos);
  EXPECT_EQ(files[2].first, "sitemap-2.xml");
  EXPECT_EQ(count(files[2].second, "<url><loc>https://h.invalid/p.html</loc></url>"), 1u);
  for (const auto& f : files) EXPECT_EQ(f.second.find("cache"), std::string::npos);
  names = {"index.html", "a\\\xE9t\xE9 & co.html", "cache.html", "donnees.js"};
  files = sitemap(names, {false, false, true}, &listed);
  EXPECT_EQ(listed, 2);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].second,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "<url><loc>https://h.invalid/index.html</loc></url>\n"
            "<url><loc>https://h.invalid/a/%C3%A9t%C3%A9%20%26%20co.html</loc></url>\n"
            "</urlset>\n");
}

TEST(Sitemap, PagesThatAskNotToBeIndexed) {
  struct Case {
    const char* page;
    bool noIndex;
  } cases[] = {
      {"<html><head><title>x</title></head><body></body></html>", false},
      {"<html><head><META NAME=\"robots\" content=\"NoIndex\"></head></html>", true},
      {"<head><meta name=robots content=\"noindex,follow\"></head>", true},
      {"<head><meta name=\"robots\" content=\"nofollow\"></head>", false},
      {"<head><meta name=\"description\" content=\"noindex\"></head>", false},
      {"<head></head><body><meta name=\"robots\" content=\"noindex\">", false},
      {"<head></HEAD ><meta name=\"robots\" content=\"noindex\">", false},
      {"<head><meta name=\"robots\" content=\"noindex\"", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PageAsksNoIndex(c.page), c.noIndex) << c.page;
  const std::string late = std::string(16384, ' ') + "<meta name=robots content=noindex>";
  EXPECT_FALSE(PageAsksNoIndex(late));
}

// Pages marked noindex stay out of the sitemap; a robots.txt of the user stays as it is, one
// written by a generation is replaced.
TEST(WriteReferencing, ListsThePagesAndKeepsTheUsersFiles) {
  test::TempDir dir;
  const fs::path dest = dir.path();
  writeFile(dest / "robots.txt", "User-agent: *\nDisallow: /prive/\n");
  const std::vector<std::string> written = {"index.html", "cache.html", "tard.html", "style.css"};
  const std::vector<bool> noIndex = {false, true, false};
  {
    TPageList list(dest);
    ASSERT_EQ(list.Open(), "");
    const ReferencingOutcome out = WriteReferencing(
        dest, {"https://h.invalid/a/", RobotsMode::Search}, written, noIndex, &list);
    EXPECT_EQ(out.failure, "");
    EXPECT_EQ(out.listed, 2);
    EXPECT_EQ(out.written, std::vector<std::string>{"sitemap.xml"});
    EXPECT_EQ(out.notes,
              (std::vector<std::string>{
                  "robots.txt n'est lu qu'\xE0 la racine du serveur : recopiez ses lignes dans "
                  "celui de https://h.invalid/.",
                  "robots.txt : le fichier d\xE9j\xE0 pr\xE9sent dans le dossier est "
                  "gard\xE9 tel quel."}));
    EXPECT_EQ(readFile(dest / "robots.txt"), "User-agent: *\nDisallow: /prive/\n");
    const std::string sitemap = readFile(dest / "sitemap.xml");
    EXPECT_EQ(count(sitemap, "<url>"), 2u);
    EXPECT_NE(sitemap.find("/a/tard.html<"), std::string::npos);
    EXPECT_EQ(sitemap.find("cache.html"), std::string::npos);
    list.Finish({"sitemap.xml"});
  }
  fs::remove(dest / "robots.txt");
  for (RobotsMode mode : {RobotsMode::None, RobotsMode::All}) {
    TPageList list(dest);
    ASSERT_EQ(list.Open(), "");
    const ReferencingOutcome out = WriteReferencing(dest, {"", mode}, written, noIndex, &list);
    EXPECT_EQ(out.written, std::vector<std::string>{"robots.txt"});
    EXPECT_EQ(readFile(dest / "robots.txt"), RobotsText(mode, ""));
    EXPECT_TRUE(out.notes.empty());
    list.Finish({"robots.txt"});
  }
}

}  // namespace
}  // namespace lignado
