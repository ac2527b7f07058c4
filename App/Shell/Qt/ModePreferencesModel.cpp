#include "App/Shell/Qt/ModePreferencesModel.h"

#include "App/Shell/Rules/ModePreferences.h"

namespace tessary::shell {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }
std::vector<std::string> toStrings(const QStringList& list) {
  std::vector<std::string> items;
  for (const QString& item : list) items.push_back(item.toStdString());
  return items;
}
}  // namespace

ModePreferencesModel::ModePreferencesModel(QObject* parent) : ModePreferencesModel(ModePreferences::shared(), parent) {}

ModePreferencesModel::ModePreferencesModel(ModePreferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences) {
  preferences_.onChange = [this] { Q_EMIT changed(); };
}

ModePreferencesModel::~ModePreferencesModel() { preferences_.onChange = nullptr; }

QString ModePreferencesModel::globalDefault() const { return q(preferences_.globalDefault()); }
void ModePreferencesModel::setGlobalDefault(const QString& value) { preferences_.setGlobalDefault(value.toStdString()); }

QVariantMap ModePreferencesModel::overrides() const {
  QVariantMap map;
  for (const auto& [app, mode] : preferences_.overrides()) map.insert(q(app), q(mode));
  return map;
}
void ModePreferencesModel::setOverrides(const QVariantMap& value) {
  std::map<std::string, std::string> map;
  for (auto it = value.begin(); it != value.end(); ++it) map[it.key().toStdString()] = it.value().toString().toStdString();
  preferences_.setOverrides(std::move(map));
}

QString ModePreferencesModel::dictationLanguage() const { return q(preferences_.dictationLanguage()); }
void ModePreferencesModel::setDictationLanguage(const QString& value) {
  preferences_.setDictationLanguage(value.toStdString());
}

bool ModePreferencesModel::feedAppDictations() const { return preferences_.feedAppDictations(); }
void ModePreferencesModel::setFeedAppDictations(bool value) { preferences_.setFeedAppDictations(value); }

QString ModePreferencesModel::meetingAutoArm() const { return q(preferences_.meetingAutoArm()); }
void ModePreferencesModel::setMeetingAutoArm(const QString& value) { preferences_.setMeetingAutoArm(value.toStdString()); }

QStringList ModePreferencesModel::meetingIgnoredApps() const {
  QStringList list;
  for (const std::string& app : preferences_.meetingIgnoredApps()) list.append(q(app));
  return list;
}
void ModePreferencesModel::setMeetingIgnoredApps(const QStringList& value) {
  preferences_.setMeetingIgnoredApps(toStrings(value));
}

bool ModePreferencesModel::autoIdentifySpeakers() const { return preferences_.autoIdentifySpeakers(); }
void ModePreferencesModel::setAutoIdentifySpeakers(bool value) { preferences_.setAutoIdentifySpeakers(value); }

QString ModePreferencesModel::modeName(const QString& bundleID) const {
  return q(preferences_.modeName(bundleID.toStdString()));
}

void ModePreferencesModel::addIgnoredApps(const QStringList& identifiers) {
  preferences_.addIgnoredApps(toStrings(identifiers));
}

}  // namespace tessary::shell
