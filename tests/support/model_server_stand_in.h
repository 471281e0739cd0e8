#pragma once

#include "support/scoped_env.h"

#include <QString>
#include <QTemporaryDir>

#include <string>

namespace qz::test {

// The stand-in "ollama" executable first on PATH, listening where OLLAMA_HOST says, keeping its
// records in a folder of its own. base_url() is where its "serve" answers.
class OllamaStandIn {
 public:
  OllamaStandIn();
  QString base_url() const;
  QString record(const QString& Name) const;  // the content of one record, empty when missing
  void set_models(const QStringList& Tags) const;
  // The value of one "NAME=VALUE" line of the serve record.
  QString served(const QString& Name) const;
  ScopedEnv& env() { return Env; }
  // Takes the stand-in off PATH (a machine without the server's executable).
  void uninstall();

 private:
  ScopedEnv Env;
  QTemporaryDir State;
  std::string Port;
};

}  // namespace qz::test
