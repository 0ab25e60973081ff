/*
 * Checks ALTO files by running xmllint through the shell and loads them with pugixml.
 * AltoSchemaAvailable has to return true before AltoValidates means anything, as the latter does
 * not look for the schema or the program itself. The first validation writes an XLink schema and a
 * catalog to /tmp; later ones reuse them, and they are removed when the process exits normally.
 */
#include "AltoSchema.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "WriterConsumerSupport.h"

namespace {

// The fallback is needed because a std::string must not be built from the null that getenv gives
// for an unset variable.
std::string SchemaDir() {
  const char* dir = std::getenv("VK_ALTO_SCHEMA_DIR");
  return dir ? dir : "";
}

// Our stand-in for the XLink schema: the attribute group ALTO refers to.
const char kXlinkSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema" targetNamespace="http://www.w3.org/1999/xlink"
            xmlns:xlink="http://www.w3.org/1999/xlink" attributeFormDefault="qualified">
  <xsd:attributeGroup name="simpleLink">
    <xsd:attribute name="type" type="xsd:string" fixed="simple"/>
    <xsd:attribute name="href" type="xsd:anyURI"/>
    <xsd:attribute name="role" type="xsd:string"/>
    <xsd:attribute name="arcrole" type="xsd:string"/>
    <xsd:attribute name="title" type="xsd:string"/>
    <xsd:attribute name="show" type="xsd:string"/>
    <xsd:attribute name="actuate" type="xsd:string"/>
  </xsd:attributeGroup>
</xsd:schema>
)";

// The catalog and our XLink schema live in /tmp for the run only.
struct SchemaFiles {
  // The process id keeps test programs that run at the same time off each other's files.
  std::string base = "/tmp/vk_alto_schema_" + std::to_string(getpid());
  ~SchemaFiles() {
    std::remove((base + "_xlink.xsd").c_str());
    std::remove((base + "_catalog.xml").c_str());
  }
};

std::string Catalog() {
  // Built on the first call, so a run that validates nothing leaves /tmp alone.
  static SchemaFiles files;
  static std::string path;
  if (!path.empty()) return path;
  const std::string& base = files.base;
  // The temporary stream closes at the end of the statement, so the file is complete before
  // xmllint opens it.
  std::ofstream(base + "_xlink.xsd") << kXlinkSchema;
  path = base + "_catalog.xml";
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n"
                         "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                         "  <system systemId=\"http://www.loc.gov/standards/xlink/xlink.xsd\" uri=\"file://"
                      << base << "_xlink.xsd\"/>\n"
                      << "  <uri name=\"http://www.loc.gov/standards/xlink/xlink.xsd\" uri=\"file://" << base
                      << "_xlink.xsd\"/>\n</catalog>\n";
  return path;
}

}  // namespace

bool AltoSchemaAvailable(std::string* why) {
  std::string dir = SchemaDir();
  if (dir.empty() || access((dir + "/alto-4-0.xsd").c_str(), R_OK) != 0) {
    *why = "the ALTO 4.0 schema is not in VK_ALTO_SCHEMA_DIR (" + dir + "): schema checks skipped";
    return false;
  }
  if (!HaveProgram("xmllint")) {
    *why = "xmllint is not installed: schema checks skipped";
    return false;
  }
  return true;
}

bool AltoValidates(const std::string& path, std::string* report) {
  // Starting at -1 keeps the verdict negative unless RunCommand stores an exit code of 0.
  int code = -1;
  *report = RunCommand("XML_CATALOG_FILES=" + Catalog() + " xmllint --noout --nonet --schema " + SchemaDir() +
                           "/alto-4-0.xsd " + path + " 2>&1",
                       &code, 120);
  return code == 0;
}

bool LoadAlto(const std::string& path, pugi::xml_document* document) {
  return document->load_file(path.c_str()) && document->child("alto");
}
