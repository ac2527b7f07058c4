// The user's mode preferences for QML (settings screen, first-run flow):
// every property reads and writes ModePreferences::shared(), which persists
// each change at once.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tessary::shell {

class ModePreferences;

class ModePreferencesModel : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ModePreferences)
  QML_SINGLETON
  Q_PROPERTY(QString globalDefault READ globalDefault WRITE setGlobalDefault NOTIFY changed)
  Q_PROPERTY(QVariantMap overrides READ overrides WRITE setOverrides NOTIFY changed)
  Q_PROPERTY(QString dictationLanguage READ dictationLanguage WRITE setDictationLanguage NOTIFY changed)
  Q_PROPERTY(bool feedAppDictations READ feedAppDictations WRITE setFeedAppDictations NOTIFY changed)
  Q_PROPERTY(QString meetingAutoArm READ meetingAutoArm WRITE setMeetingAutoArm NOTIFY changed)
  Q_PROPERTY(QStringList meetingIgnoredApps READ meetingIgnoredApps WRITE setMeetingIgnoredApps NOTIFY changed)
  Q_PROPERTY(bool autoIdentifySpeakers READ autoIdentifySpeakers WRITE setAutoIdentifySpeakers NOTIFY changed)

 public:
  // Over the shared preferences, or the given ones (tests).
  explicit ModePreferencesModel(QObject* parent = nullptr);
  ModePreferencesModel(ModePreferences& preferences, QObject* parent = nullptr);
  ~ModePreferencesModel() override;

  QString globalDefault() const;
  void setGlobalDefault(const QString& value);
  QVariantMap overrides() const;
  void setOverrides(const QVariantMap& value);
  QString dictationLanguage() const;
  void setDictationLanguage(const QString& value);
  bool feedAppDictations() const;
  void setFeedAppDictations(bool value);
  QString meetingAutoArm() const;
  void setMeetingAutoArm(const QString& value);
  QStringList meetingIgnoredApps() const;
  void setMeetingIgnoredApps(const QStringList& value);
  bool autoIdentifySpeakers() const;
  void setAutoIdentifySpeakers(bool value);

  Q_INVOKABLE QString modeName(const QString& bundleID) const;
  Q_INVOKABLE void addIgnoredApps(const QStringList& identifiers);

 Q_SIGNALS:
  void changed();

 private:
  ModePreferences& preferences_;
};

}  // namespace tessary::shell
