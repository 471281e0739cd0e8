// Every reason why the local model is not ready, in the words the user reads.
#include "core/ai_model_manager.h"

#include "core/secure_http.h"

#include <QDir>
#include <QUrl>

#include <mutex>

namespace qz {
namespace ai_model_manager {
namespace {

// The diagnoses that name this machine say which kind of computer it is.
QString this_computer() {
#ifdef Q_OS_MACOS
  return QStringLiteral("this Mac");
#else
  return QStringLiteral("this computer");
#endif
}

// Where an installed program may hide from this app, in this system's terms.
QString hidden_install_cause() {
#ifdef Q_OS_LINUX
  return QStringLiteral(
      "It is installed in a folder outside the search path (PATH) this app was started with -- an app started "
      "from the desktop's menu does not read the PATH that a shell's start-up file such as ~/.bashrc sets.");
#else
  return QStringLiteral("It is installed somewhere this app cannot see -- an app launched from Finder does not inherit a "
                        "shell PATH.");
#endif
}

// Why the service may not have started, in this system's terms.
QString blocked_service_cause() {
#ifdef Q_OS_LINUX
  return QStringLiteral(
      "Ollama's own install runs it as a system service (ollama), which may have failed -- `systemctl status "
      "ollama` shows why.");
#else
  return QStringLiteral("macOS blocked the service the first time it ran -- check System Settings \u25B8 Privacy & "
                        "Security.");
#endif
}

// Opens the next step of server_unreachable_diagnosis, which goes straight on with " and run ...",
// so neither wording may end in a full stop or a space.
QString terminal_step() {
#ifdef Q_OS_LINUX
  return QStringLiteral("Open a terminal");
#else
  return QStringLiteral("Open Terminal");
#endif
}

// Appended directly behind a finished sentence, hence the space at its start.
// certificate_diagnosis adds it only when its caller passes CanStillTry as true.
const QString STILL_WORTH_TRYING = QStringLiteral(
    " The download itself is made by Ollama, which checks certificates its own way, so it is worth pressing "
    "Download once regardless.");

// Guards stored_reader(). Both are function-local statics, so they are built on first use,
// thread-safely, and work even when another static's initialiser sets a reader.
std::mutex& reader_mutex() {
  static std::mutex Mutex;
  return Mutex;
}
// The replacement set by set_trust_store_reader, empty by default. Touch it only with
// reader_mutex() held, because a std::function must not be copied while another thread assigns it.
std::function<TrustStoreStatus()>& stored_reader() {
  static std::function<TrustStoreStatus()> Reader;
  return Reader;
}

// Gives the replacement reader's answer when one is set, otherwise the machine's own. The store is
// read again at each call, so a Retry sees a store that has changed since.
TrustStoreStatus read_trust_store() {
  std::function<TrustStoreStatus()> Reader;
  {
    // The lock covers only the copy. The reader runs after its release, so a slow reader holds up
    // nobody, and one that calls set_trust_store_reader itself does not deadlock on this
    // non-recursive mutex.
    std::lock_guard Lock(reader_mutex());
    Reader = stored_reader();
  }
  return Reader ? Reader() : secure_http::trust_store_status();
}

// The bare host, without scheme or path, for use inside a sentence. It follows the configured
// address, so a deployment with its own mirror reads its mirror's name. An address written without
// a scheme gives an empty name, since QUrl takes it for a path.
QString registry_host_name(const CheckHosts& Hosts) { return QUrl(Hosts.Registry).host(); }

// Maps a probe_host reason to likely causes. Only "dns" names the host. "network" and statuses
// such as "http_403" have no branch of their own and get the general pair at the end. "tls" does
// not arrive here, because connectivity_diagnosis turns it into a certificate diagnosis or an
// offline one first.
QStringList causes_for(const QString& Reason, const QString& RegistryHost) {
  if (Reason == QLatin1String("dns")) {
    return {QStringLiteral("The network's DNS is not resolving ") + RegistryHost + QStringLiteral("."),
            QStringLiteral("A DNS filter or content blocker is in the way.")};
  }
  if (Reason == QLatin1String("timeout")) {
    return {QStringLiteral("A firewall is silently dropping the connection."),
            QStringLiteral("The connection is too slow to complete the check.")};
  }
  if (Reason == QLatin1String("refused")) return {QStringLiteral("A proxy or firewall is refusing the connection.")};
  if (Reason == QLatin1String("unreachable")) return {QStringLiteral("The network has no route to the registry.")};
  return {QStringLiteral("A proxy or firewall is blocking the model registry."),
          QStringLiteral("The registry may be temporarily down.")};
}

}  // namespace

// The same two codes that certificate_diagnosis writes into its records. They are spelled out
// separately in both places, so a code changed in one must be changed in the other.
const QStringList& CERTIFICATE_DIAGNOSIS_CODES() {
  static const QStringList Codes{QStringLiteral("no_certificate_authorities"), QStringLiteral("certificate_rejected")};
  return Codes;
}

// Takes effect from the next certificate diagnosis; one that has already copied the old reader
// finishes with it.
void set_trust_store_reader(std::function<TrustStoreStatus()> Reader) {
  std::lock_guard Lock(reader_mutex());
  stored_reader() = std::move(Reader);
}

AiDiagnosis ollama_not_installed_diagnosis() {
  return AiDiagnosis{
      QStringLiteral("ollama_not_installed"),
      QStringLiteral("Ollama is not installed on ") + this_computer() + QStringLiteral("."),
      QStringLiteral("Ollama is the small local service that runs the AI model. It was not found on this computer."),
      {QStringLiteral("It has never been installed."), hidden_install_cause()},
      QStringLiteral("Install Ollama, then click Retry.")};
}

AiDiagnosis server_unreachable_diagnosis() {
  // One snapshot of the settings, so the address and the seconds in the text belong together even
  // if another thread changes them meanwhile. The default wait of 10.0 is printed as "10", without
  // decimals.
  const ServerSettings Server = server_settings();
  return AiDiagnosis{
      QStringLiteral("server_unreachable"),
      QStringLiteral("The local AI service did not start."),
      QStringLiteral("Ollama is installed, but nothing answered on ") + Server.BaseUrl + QStringLiteral(" within ") +
          QString::number(Server.StartTimeoutS) + QStringLiteral(" seconds."),
      {QStringLiteral("Another program is already using port 11434."), blocked_service_cause(),
       QStringLiteral("The model folder is not writable: ") + QDir::toNativeSeparators(MODEL_DATA_DIR())},
      terminal_step() +
          QStringLiteral(" and run `ollama serve` to see the reason, then click Retry. Details are logged to ") +
          QDir::toNativeSeparators(LOG_FILE()) + QStringLiteral(".")};
}

// Describes a reading and does not judge it: the comparison with the floor is the caller's. With
// 1800 the detail reads "About 1800 MB is free; 2200 MB is needed."; with no reading it says that
// memory could not be measured, rather than showing a made-up 0.
AiDiagnosis low_memory_diagnosis(std::optional<qint64> AvailableMb) {
  return AiDiagnosis{
      QStringLiteral("low_memory"),
      QStringLiteral("Not enough free memory to run the AI right now."),
      AvailableMb ? QString(QStringLiteral("About ") + QString::number(*AvailableMb) + QStringLiteral(" MB is free; ") +
                        QString::number(LOW_MEMORY_FLOOR_MB) + QStringLiteral(" MB is needed."))
                  : QStringLiteral("Free memory could not be measured, so the AI is paused to be safe."),
      {QStringLiteral("Other applications are holding most of the memory.")},
      QStringLiteral("Close a few apps and click Retry. Drafting works offline meanwhile.")};
}

AiDiagnosis insufficient_disk_diagnosis(std::optional<qint64> FreeMb) {
  const QString Folder = QDir::toNativeSeparators(MODEL_DATA_DIR());
  // What the user is told to free: 400 MB free gives 1500 - 400 = 1100. An unknown figure counts
  // as 0 and so asks for the full 1500, and a figure above the minimum is held at 0 rather than
  // going negative. The explicit qint64 is needed because the literal 0 is an int and std::max
  // wants one type.
  const qint64 Shortfall = std::max<qint64>(0, MIN_FREE_DISK_MB - FreeMb.value_or(0));
  // Both arms of the detail are wrapped in QString because, where Qt's string builder is enabled,
  // each concatenation has its own type and the conditional could not combine them.
  return AiDiagnosis{
      QStringLiteral("insufficient_disk"),
      QStringLiteral("Not enough free disk space for the AI model."),
      FreeMb ? QString(QString::number(*FreeMb) + QStringLiteral(" MB free on the drive holding ") + Folder + QStringLiteral("; ") +
                   QString::number(MIN_FREE_DISK_MB) + QStringLiteral(" MB is needed to download and unpack it."))
             : QString(QStringLiteral("Free space on the drive holding ") + Folder + QStringLiteral(" could not be read.")),
      {QStringLiteral("The disk is nearly full.")},
      QStringLiteral("Free about ") + QString::number(Shortfall) + QStringLiteral(" MB and click Retry.")};
}

AiDiagnosis download_failed_diagnosis(const QString& ServerMessage) {
  // The server's text may carry the vendor's model name, so it is replaced before it is shown. A
  // message of nothing but white space becomes empty here and gets the stock sentence about a
  // closed connection below.
  const QString Shown = hide_vendor_names(ServerMessage.trimmed());
  return AiDiagnosis{
      QStringLiteral("download_failed"),
      QStringLiteral("The download did not finish."),
      Shown.isEmpty() ? QStringLiteral("The connection closed part-way through.") : Shown,
      {QStringLiteral("The connection dropped or changed part-way through."),
       QStringLiteral("A proxy or firewall closed the transfer.")},
      QStringLiteral("Click Retry -- the download resumes where it stopped, nothing already fetched is downloaded twice.")};
}

// The text says that the partial copy was removed, so build this only after the removal has been
// attempted, as on_download_finished does.
AiDiagnosis download_verification_failed_diagnosis() {
  return AiDiagnosis{
      QStringLiteral("download_verification_failed"),
      QStringLiteral("The model downloaded but did not verify."),
      QStringLiteral("Ollama reported success, but the model is not listed afterwards, so the partial copy was removed "
                     "rather than left to fail later."),
      {QStringLiteral("The transfer was corrupted."), QStringLiteral("The disk filled during unpacking.")},
      QStringLiteral("Click Retry to download it again.")};
}

}  // namespace ai_model_manager

// Joins only the parts that are filled in, so a missing one leaves no blank line and the empty
// record gives an empty string. A record with a headline, two causes and a code gives four lines,
// the code last. There is no line end after the last line.
QString AiDiagnosis::as_text() const {
  QStringList Lines;
  if (!Headline.isEmpty()) Lines << Headline;
  if (!Detail.isEmpty()) Lines << Detail;
  for (const QString& Cause : Causes) Lines << QStringLiteral("- ") + Cause;
  if (!NextStep.isEmpty()) Lines << NextStep;
  if (!Code.isEmpty()) Lines << QStringLiteral("(code: ") + Code + QStringLiteral(")");
  return Lines.join(QLatin1Char('\n'));
}

// Tells apart two problems that look alike from outside: a machine with no authorities to check
// against, and one that has them but did not trust what it was offered. It probes nothing itself;
// the caller must already know that certificates are the trouble.
AiDiagnosis AiModelManager::certificate_diagnosis(bool CanStillTry) {
  const QString Tail = CanStillTry ? ai_model_manager::STILL_WORTH_TRYING : QString();
  // Asked first, because without authorities every certificate fails, and advice about proxies or
  // the clock would send the user the wrong way.
  if (!ai_model_manager::read_trust_store().CanVerify()) {
    return AiDiagnosis{
        QStringLiteral("no_certificate_authorities"),
        QStringLiteral("This computer cannot verify any secure connection."),
        QStringLiteral("The application's runtime on ") + ai_model_manager::this_computer() +
            QStringLiteral(" has no certificate authorities installed, so every https address is refused before it is "
                           "even contacted. The network itself is fine."),
        {QStringLiteral("The application's runtime was installed without its certificate installation step."),
         QStringLiteral("The certificate bundle is missing from this installation.")},
        QStringLiteral("Reinstall Quillora, or update its certificate bundle, then click Retry.") + Tail};
  }
  return AiDiagnosis{
      QStringLiteral("certificate_rejected"),
      QStringLiteral("Secure connections are being refused on this network."),
      QStringLiteral("This computer has certificate authorities installed, but the certificate offered for https "
                     "addresses was not trusted. That is a certificate problem, not a connection problem."),
      {QStringLiteral("A company proxy or antivirus is intercepting HTTPS with its own certificate, which this app has "
                      "not been told to trust."),
       QStringLiteral("This computer's date and time are wrong, which makes valid certificates look expired or not yet "
                      "valid.")},
      QStringLiteral("Check the date and time, or try a network without a filtering proxy (a phone hotspot is the "
                     "quickest test), then click Retry.") +
          Tail};
}

// Compares the registry's failure with one probe of the public site. Registry "dns" with the
// public site down gives "offline:dns"; with the site up it gives "registry_unreachable:dns".
// Blocks for the length of that probe, about 4 s at most, so keep it off the interface thread.
AiDiagnosis AiModelManager::connectivity_diagnosis(const QString& RegistryReason) {
  // A single copy, so that the address probed and the addresses named in the text are the same
  // ones.
  const ai_model_manager::CheckHosts Hosts = ai_model_manager::check_hosts();
  const auto [InternetUp, InternetReason] = ai_model_manager::probe_host(Hosts.Public);
  const bool RegistryTls = RegistryReason == QLatin1String("tls");
  // Must stand before the offline test. When both sites fail on their certificates, InternetUp is
  // false too, and the user would be told to check the Wi-Fi on a working network.
  if (RegistryTls && !InternetUp && InternetReason == QLatin1String("tls")) return certificate_diagnosis(true);
  if (!InternetUp) {
    // The registry's reason is part of the code, so code that looks for this case must compare the
    // beginning "offline:" and not the whole string. The registry_unreachable code below is built
    // the same way.
    return AiDiagnosis{
        QStringLiteral("offline:") + RegistryReason,
        QStringLiteral("This computer appears to be offline."),
        QStringLiteral("The AI model has to be downloaded once, which needs a connection. Everything else in Quillora "
                       "keeps working offline."),
        {QStringLiteral("Wi-Fi is off or not connected."), QStringLiteral("The network is down.")},
        QStringLiteral("Connect to the internet and click Retry.")};
  }
  // The public site answered and only the registry's certificate failed. Still a certificate
  // matter, so it must not fall through to the advice about a blocked registry.
  if (RegistryTls) return certificate_diagnosis(true);
  const QString Host = ai_model_manager::registry_host_name(Hosts);
  return AiDiagnosis{
      QStringLiteral("registry_unreachable:") + RegistryReason,
      QStringLiteral("The internet is working, but the model registry cannot be reached."),
      Hosts.Public + QStringLiteral(" answered and ") + Hosts.Registry + QStringLiteral(" did not (") + RegistryReason +
          QStringLiteral(")."),
      ai_model_manager::causes_for(RegistryReason, Host),
      QStringLiteral("Try another network (a phone hotspot is the quickest test), or ask your IT contact to allow ") +
          Host + QStringLiteral(". Then click Retry.")};
}

QString AiModelManager::choice() { return ai_model_manager::configured_model_choice(); }

}  // namespace qz
