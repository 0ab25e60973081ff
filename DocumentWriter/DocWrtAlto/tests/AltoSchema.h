// Validation of written files against the published ALTO 4.0 schema with
// xmllint; the XLink schema it imports comes from a small local copy.
#ifndef VK_DOCWRTALTO_TESTS_ALTOSCHEMA_H
#define VK_DOCWRTALTO_TESTS_ALTOSCHEMA_H

#include <pugixml.hpp>

#include <string>

// Empty when the schema folder or xmllint is missing (the reason goes to why).
bool AltoSchemaAvailable(std::string* why);
// xmllint's verdict; messages go to report.
bool AltoValidates(const std::string& path, std::string* report);
// The file parsed; the root element is "alto".
bool LoadAlto(const std::string& path, pugi::xml_document* document);

#endif
