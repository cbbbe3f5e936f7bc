/*
 * Ticks the check boxes from the facts once, at construction; a later SetFacts leaves them alone,
 * so OnThresholdsSet ticks the threshold box, while StartRefusal reads the current facts.
 */
#include "vectorize/VectorDlgModel.h"

CVectorDlgModel::CVectorDlgModel(const CVectorDlgFacts &facts) : m_facts(facts)
{
    useThreshold = facts.HasStoredThreshold() ? TRUE : FALSE;
    useRoi = facts.hasRoi ? TRUE : FALSE;
}

void CVectorDlgModel::OnThresholdsSet(bool thresholdStored)
{
    if (thresholdStored)
        useThreshold = TRUE;
}

const char *CVectorDlgModel::StartRefusal() const
{
    if (m_facts.rgbImage && !m_facts.hasColourFeatures && m_facts.storedLow == 0 && m_facts.storedHigh == 0 &&
        !m_facts.hasSelection)
        return kRgbRefusal;
    return nullptr;
}
