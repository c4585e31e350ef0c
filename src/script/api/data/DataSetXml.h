#pragma once
// A data set saved as an XML data packet: DATAPACKET Version="2.0" with the
// fields' names and types under METADATA/FIELDS and one ROW per record under
// ROWDATA, each non-NULL value an attribute named after its field. Numbers
// are written with ".", dates in ISO 8601, blobs in base64.

#include <QString>

namespace kestro::api {

class ScriptDataSet;

// Every record of the data set, whatever its position (which stays). False
// with `error` when the file cannot be written; an old file stays whole.
bool writeDataSetXml(ScriptDataSet& dataSet, const QString& fileName, QString* error);

} // namespace kestro::api
