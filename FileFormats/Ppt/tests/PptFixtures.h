// The fixtures of make_ppt_fixtures.py and the facts independent tools
// gave of them (python3-olefile, LibreOffice's PDF, catppt, msoffcrypto-tool).
#ifndef VK_PPT_FIXTURES_H
#define VK_PPT_FIXTURES_H

#include <map>
#include <string>
#include <vector>

// The fixture folder ("" when LibreOffice could not make it).
const std::string& PptTest_FixtureDir();
std::string PptTest_Fixture(const std::string& name);
// facts[file][key] = every value line of that key, in order.
const std::map<std::string, std::multimap<std::string, std::string>>& PptTest_Facts();
std::vector<std::string> PptTest_FactValues(const std::string& file, const std::string& key);
constexpr const char* kPptTestPassword = "Deck-Secret-7";


#endif
