#pragma once

namespace qz {

// What ExportFactory builds: one exporter per file format, created by its format key. The
// writing operations are declared here together with the first exporter that implements them.
class Exporter {
 public:
  virtual ~Exporter() = default;
};

}  // namespace qz
