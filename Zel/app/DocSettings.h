// CDocSettings: the document's paths and settings, as the project keeps
// them. Plain values with no file or image behind them; the document owns
// one (CZelDoc::Settings()).
#ifndef ZEL_APP_DOCSETTINGS_H
#define ZEL_APP_DOCSETTINGS_H

#include <string>

#include "platform/WinTypes.h"

class CDocSettings {
public:
    // The files of the project: vector, point, control-point, image,
    // project, attribute and world files, the two spare paths, the point ID
    // colour file (not in the project) and the path the document was
    // opened from or saved to.
    const std::string &VectorPath() const { return m_vectorPath; }
    const std::string &PointPath() const { return m_pointPath; }
    const std::string &ControlPointPath() const { return m_controlPointPath; }
    const std::string &ImagePath() const { return m_imagePath; }
    const std::string &ProjectPath() const { return m_projectPath; }
    const std::string &SparePath1() const { return m_sparePath1; }
    const std::string &SparePath2() const { return m_sparePath2; }
    const std::string &AttributePath() const { return m_attributePath; }
    const std::string &WorldFilePath() const { return m_worldFilePath; }
    const std::string &IdColorPath() const { return m_idColorPath; }
    const std::string &PathName() const { return m_pathName; }
    void SetVectorPath(const std::string &path) { m_vectorPath = path; }
    void SetPointPath(const std::string &path) { m_pointPath = path; }
    void SetControlPointFilePath(const std::string &path) { m_controlPointPath = path; }
    void SetImagePath(const std::string &path) { m_imagePath = path; }
    void SetProjectPath(const std::string &path) { m_projectPath = path; }
    void SetAttributePath(const std::string &path) { m_attributePath = path; }
    void SetWorldFilePath(const std::string &path) { m_worldFilePath = path; }
    void SetIdColorPath(const std::string &path) { m_idColorPath = path; }
    void SetPathName(const std::string &path) { m_pathName = path; }
    void SetSparePath1(const std::string &path) { m_sparePath1 = path; }
    void SetSparePath2(const std::string &path) { m_sparePath2 = path; }
    // The remembered mapping method of the export dialogs (-1 none yet).
    int MappingMethod() const { return m_mappingMethod; }
    void SetMappingMethod(int method) { m_mappingMethod = method; }
    // The smoothing tolerance of the line tools and the Smooth command.
    float SmoothTolerance() const { return m_smoothTolerance; }
    void SetSmoothTolerance(float tolerance) { m_smoothTolerance = tolerance; }
    // How lines are drawn and edited: node and end colours, automatic
    // tracing, snapping, IDs shown with decimals.
    COLORREF NodeColor() const { return m_nodeColor; }
    COLORREF EndColor() const { return m_endColor; }
    void SetNodeColor(COLORREF colour) { m_nodeColor = colour; }
    void SetEndColor(COLORREF colour) { m_endColor = colour; }
    bool AutoTrace() const { return m_autoTrace != FALSE; }
    void SetAutoTrace(bool on) { m_autoTrace = on ? TRUE : FALSE; }
    int SnapMode() const { return m_snapMode; }
    void SetSnapMode(int mode) { m_snapMode = mode; }
    int SnapDistance() const { return m_snapDistance; }
    void SetSnapDistance(int distance) { m_snapDistance = distance; }
    bool DecimalIds() const { return m_decimalIds != FALSE; }
    void SetDecimalIds(bool on) { m_decimalIds = on ? TRUE : FALSE; }
    int SpareInt() const { return m_spareInt; }
    void SetSpareInt(int value) { m_spareInt = value; }

private:
    // The project file and the parts that read or write a file of the
    // project set its path as they go.
    friend class CZelDoc;
    friend class CDocGeoref;
    friend class CDocProject;
    friend class CDocRaster;
    std::string m_vectorPath;
    std::string m_pointPath;
    std::string m_controlPointPath;
    std::string m_imagePath;
    std::string m_projectPath;
    std::string m_sparePath1;
    std::string m_sparePath2;
    std::string m_attributePath;
    std::string m_worldFilePath;
    std::string m_idColorPath;
    std::string m_pathName;
    int m_mappingMethod = -1;
    float m_smoothTolerance = 1.0f;
    COLORREF m_nodeColor = 250;
    COLORREF m_endColor = 250;
    BOOL m_autoTrace = TRUE;
    int m_spareInt = 0;
    int m_snapMode = 0;
    int m_snapDistance = 40;
    BOOL m_decimalIds = TRUE;
};

#endif
