// The built-in document templates: constants of the application, read-only, the same on every computer.
import type { Firma, PosizioneFirme } from "./tipi";

export interface TemplateDocumento {
  /** "builtin:<id>" or "user:<uuid>". */
  chiave: string;
  nome: string;
  categoria: string;
  descrizione: string;
  titolo: string;
  prefissoCodice: string;
  posizioneFirme: PosizioneFirme;
  firme: Firma[];
  corpo: string;
  /** Empty or absent: the letterhead's. */
  intestazione?: string;
  piePagina?: string;
}

export const SALTO_PAGINA = "<!-- pagebreak -->";

const f = (role: string, name = "", date = ""): Firma => ({ role, name, date });
const QUALITA = (): Firma[] => [
  f("Prepared by (Author)", "{{author}}"),
  f("Reviewed by (Engineering)"),
  f("Approved by (System Owner)"),
  f("Approved by (Quality Assurance)"),
];
const COLLAUDO = (): Firma[] => [
  f("Executed by (Supplier)"),
  f("Witnessed by (Customer)"),
  f("Approved by (Quality Assurance)"),
];

const REVISIONI = `## Revision history

| Rev. | Date | Description of change | Author |
|---|---|---|---|
| {{revision}} | {{date}} | First issue | {{author}} |
`;

const ABBREVIAZIONI = `## Abbreviations

| Term | Definition |
|---|---|
| GMP | Good Manufacturing Practice |
| GAMP | Good Automated Manufacturing Practice |
| QA | Quality Assurance |
|  |  |
`;

const PROVE = `| Step | Test description | Acceptance criteria | Actual result | Pass / Fail | Initials / Date |
|---|---|---|---|---|---|
| 1 |  |  |  |  |  |
| 2 |  |  |  |  |  |
| 3 |  |  |  |  |  |
`;

const DEVIAZIONI = `## Deviations and punch items

| No. | Test ref. | Description | Classification (Critical / Major / Minor) | Action / Owner | Closed (Date) |
|---|---|---|---|---|---|
| 1 |  |  |  |  |  |
`;

const apertura = (titolo: string) => `# ${titolo}\n\n${REVISIONI}\n${SALTO_PAGINA}\n\n`;

const MEETING = `# Minutes of meeting

|  |  |
|---|---|
| Project | {{project}} |
| Date | {{date}} |
| Time |  |
| Location / call |  |
| Chair |  |
| Minutes taken by | {{author}} |

## Attendees

| Name | Company / Role | Present |
|---|---|---|
|  |  |  |

**Distribution:** all attendees.

## Agenda

1. Review of previous actions
2. Progress since the last meeting
3. Open issues and risks
4. Any other business

## Discussion

### 1. Review of previous actions

### 2. Progress since the last meeting

### 3. Open issues and risks

### 4. Any other business

## Decisions

| No. | Decision |
|---|---|
| 1 |  |

## Action items

| No. | Action | Owner | Due date | Status |
|---|---|---|---|---|
| 1 |  |  |  | Open |
| 2 |  |  |  | Open |

## Next meeting

- Date:
- Location:
`;

const requisiti = (n: string, titolo: string, base: number, righe: string[]) =>
  `### 3.${n} ${titolo}\n\n| ID | Requirement | Priority | Verification |\n|---|---|---|---|\n` +
  (righe.length ? righe : [""]).map((r, i) => `| URS-${String(base + i).padStart(3, "0")} | ${r} | M |  |`).join("\n") +
  "\n";

const URS = `${apertura("User Requirement Specification")}## 1. Introduction

### 1.1 Purpose

This document states the user requirements of the system, numbered for traceability.

### 1.2 Scope

- **System:**
- **Project:** {{project}}
- **GAMP 5 software category:**
- **GxP impact:**

### 1.3 Requirement conventions

Requirements are identified as URS-xxx. Priorities: **M** Mandatory, **D** Desirable, **I** Information.

${ABBREVIAZIONI}
## 2. Process description

## 3. Requirements

${requisiti("1", "Process requirements", 1, [""])}
${requisiti("2", "Materials", 101, ["Product-contact materials are AISI 316L or equivalent"])}
${requisiti("3", "Functional requirements", 201, [""])}
${requisiti("4", "Data integrity (EU GMP Annex 11, 21 CFR Part 11)", 301, ["Audit trail of every GMP-relevant change", "Unique user accounts with role-based access"])}
${requisiti("5", "Utilities", 401, ["Utilities available on site are listed in the annex"])}
${requisiti("6", "Safety", 501, ["Emergency stop on every operator station"])}
${requisiti("7", "Documentation and training", 601, ["Operating manual and training of operators"])}
## 4. Glossary and references
`;

const FDS = `${apertura("Functional Design Specification")}## 1. Introduction

### 1.1 Purpose

### 1.2 Scope

${ABBREVIAZIONI}
## 2. System overview

## 3. Operating modes

| Mode | Description | Access level |
|---|---|---|
| Automatic |  |  |
| Manual |  |  |

## 4. Functional description

### 4.1 Process sequences

### 4.2 Control loops

### 4.3 Interlocks

## 5. Alarms

## 6. User interface (HMI)

## 7. Data management

## 8. Interfaces with other systems

## 9. URS traceability
`;

const DESIGN = `${apertura("Hardware and Software Design Specification")}## 1. Introduction

${ABBREVIAZIONI}
## 2. Hardware design

### 2.1 Architecture

### 2.2 Main components

### 2.3 I/O list

### 2.4 Network and communication

## 3. Software design

### 3.1 Software environment

### 3.2 Software modules

### 3.3 Configuration and parameters

### 3.4 Security and user management

## 4. Configuration management
`;

const conclusione = (n: string, voci: string[]) =>
  `## ${n}. Conclusion\n\n${voci.map((v) => `- [ ] ${v}`).join("\n")}\n\nRemarks:\n`;

const FAT = `${apertura("Factory Acceptance Test Protocol")}## 1. Objective

To verify at the supplier's premises, before shipment, that the system meets its specifications.

## 2. Test information

|  |  |
|---|---|
| Supplier |  |
| Location |  |
| Test dates |  |
| Project | {{project}} |

## 3. References

## 4. Test personnel

| Name | Company | Role | Signature |
|---|---|---|---|
|  |  |  |  |

## 5. Documentation check

## 6. Visual and construction check

${PROVE}
## 7. Functional tests

### 7.1 Power-up and I/O check

${PROVE}
### 7.2 Operating sequences

${PROVE}
### 7.3 Alarms and interlocks

${PROVE}
### 7.4 Access levels and audit trail

${PROVE}
${DEVIAZIONI}
${conclusione("8", ["Passed", "Passed with open punch items", "Not passed"])}`;

const SAT = `${apertura("Site Acceptance Test Protocol")}## 1. Objective

To verify on site, after installation, that the system operates with the site utilities and systems.

## 2. Test information

|  |  |
|---|---|
| Site |  |
| Test dates |  |
| Project | {{project}} |

## 3. Pre-requisites

- [ ] FAT report approved
- [ ] Installation completed
- [ ] Utilities available

## 4. Installation check

## 5. FAT punch items verification

## 6. Functional tests

### 6.1 Integrated operation with site utilities

${PROVE}
### 6.2 Interfaces with site systems

${PROVE}
### 6.3 Safety devices

${PROVE}
${DEVIAZIONI}
${conclusione("7", ["Passed", "Passed with open punch items", "Not passed"])}`;

function qualifica(sigla: string, nome: string, paragrafo: string, obiettivo: string, prove: string): string {
  return `${apertura(`${nome} Protocol`)}## 1. Objective

${obiettivo} (EU GMP Annex 15, ${paragrafo}).

## 2. Scope

- **System / equipment:**
- **Tag / asset number:**
- **Location:**
- **Project:** {{project}}

## 3. Responsibilities

| Role | Responsibility |
|---|---|
| Validation |  |
| Engineering / Supplier |  |
| Quality Assurance |  |

## 4. References

- URS
- FDS / HDS / SDS
- Risk assessment
- Applicable SOPs

${ABBREVIAZIONI}
## 5. Pre-requisites

- [ ] Previous qualification stage approved
- [ ] Documentation available
- [ ] Instruments calibrated
- [ ] Personnel trained

## 6. Test instruments

| Instrument | ID | Calibration due date | Certificate ref. |
|---|---|---|---|
|  |  |  |  |

## 7. Tests

${prove}
${DEVIAZIONI}
## 8. Acceptance criteria

The ${sigla} is accepted when all tests are passed or every deviation has been assessed, documented and approved by Quality Assurance.

## 9. Conclusion

_To be completed after execution._

## 10. Attachments

| No. | Description | Pages |
|---|---|---|
|  |  |  |
`;
}

const sezioniProva = (titoli: string[]) => titoli.map((t) => `### ${t}\n\n${PROVE}`).join("\n");

const DQ = qualifica("DQ", "Design Qualification", "§3.2", "Documented verification that the proposed design meets the URS",
  `### 7.1 URS compliance review\n\n| URS ID | Requirement | Design reference (FDS/HDS/drawing) | Compliant (Yes/No) | Remarks |\n|---|---|---|---|---|\n|  |  |  |  |  |\n\n${sezioniProva(["7.2 GMP design review"])}`);
const IQ = qualifica("IQ", "Installation Qualification", "§3.5", "Documented verification that the system is installed as designed",
  sezioniProva(["7.1 Documentation verification", "7.2 Component and materials verification", "7.3 Utilities verification", "7.4 Instrument calibration verification", "7.5 Software installation verification"]));
const OQ = qualifica("OQ", "Operational Qualification", "§3.10", "Documented verification that the system operates as intended over its operating ranges",
  sezioniProva(["7.1 Operating functions and sequences", "7.2 Alarms and interlocks", "7.3 Operating ranges and worst case", "7.4 Access control and audit trail (Annex 11 / Part 11)", "7.5 Power failure and recovery"]));
const PQ = qualifica("PQ", "Performance Qualification", "§3.13", "Documented verification that the system performs consistently under routine conditions",
  sezioniProva(["7.1 Test runs (runs 1 to 3)", "7.2 Sampling and analysis"]));

const VMP = `${apertura("Validation Master Plan")}## 1. Introduction and objective

This plan sets out the validation of the project **{{project}}**.

## 2. Scope

## 3. Organisation and responsibilities

## 4. Validation approach

Risk-based, following the V-model chain URS → FDS → HDS/SDS → FAT → SAT → IQ → OQ → PQ.

## 5. Systems in scope

## 6. Documentation

## 7. Acceptance criteria

## 8. Schedule

## 9. Maintaining the validated state
`;

const RISK = `${apertura("Risk Assessment (FMEA)")}## 1. Objective and scope

## 2. Team

## 3. Method

RPN = S × O × D, each scored 1 to 5.

| Score | Severity (S) | Occurrence (O) | Detectability (D) |
|---|---|---|---|
| 1 | Negligible | Rare | Always detected |
| 3 | Moderate | Occasional | Sometimes detected |
| 5 | Critical | Frequent | Not detected |

Acceptance: RPN ≤ 12 acceptable; 13–36 mitigation recommended; > 36 mitigation required.

## 4. Risk analysis

| ID | Function | Failure mode | Effect | Cause | S | O | D | RPN | Mitigation | Owner | Residual RPN |
|---|---|---|---|---|---|---|---|---|---|---|---|
| R-01 |  |  |  |  |  |  |  |  |  |  |  |
| R-02 |  |  |  |  |  |  |  |  |  |  |  |

## 5. Conclusion
`;

const RTM = `# Requirements Traceability Matrix

${REVISIONI}
## Purpose

## References

## Matrix

| URS ID | Requirement (short) | Risk | FDS ref. | HDS/SDS ref. | FAT | SAT | IQ | OQ | PQ | Status |
|---|---|---|---|---|---|---|---|---|---|---|
|  |  |  |  |  |  |  |  |  |  |  |

## Open items
`;

const CHANGE = `# Change Control Request

|  |  |
|---|---|
| Change no. | {{doc_code}} |
| Date | {{date}} |
| Requested by | {{author}} |
| Project | {{project}} |
| Type | Permanent / Temporary / Emergency |

## 1. Description of the change

## 2. Justification

## 3. Impact assessment

| Area | Impact (Yes/No) | Comment |
|---|---|---|
| Product quality |  |  |
| Validation status |  |  |
| Documentation |  |  |
| Software / configuration |  |  |
| Safety |  |  |
| Training |  |  |
| Schedule and cost |  |  |

## 4. Risk classification

## 5. Implementation plan

## 6. Effectiveness check and closure
`;

const DEVIATION = `# Deviation Report

|  |  |
|---|---|
| Deviation no. | {{doc_code}} |
| Date of occurrence |  |
| Date detected | {{date}} |
| Reported by | {{author}} |
| Area / system |  |
| Related document |  |

## 1. Description of the event

## 2. Immediate actions

## 3. Classification

- [ ] Minor
- [ ] Major
- [ ] Critical

## 4. Investigation and root cause

## 5. Impact assessment

## 6. CAPA

| No. | Action | Type | Owner | Due date | Status |
|---|---|---|---|---|---|
| 1 |  |  |  |  | Open |

## 7. Closure
`;

const VSR = `${apertura("Validation Summary Report")}## 1. Objective

## 2. Scope

## 3. Executed protocols

| Protocol | Document no. | Result | Deviations |
|---|---|---|---|
| IQ |  |  |  |
| OQ |  |  |  |
| PQ |  |  |  |

## 4. Deviations

## 5. Open actions

${conclusione("6", ["Released", "Released with restrictions", "Not released"])}`;

function t(
  id: string,
  nome: string,
  categoria: string,
  titolo: string,
  prefissoCodice: string,
  posizioneFirme: PosizioneFirme,
  firme: Firma[],
  descrizione: string,
  corpo: string,
): TemplateDocumento {
  return { chiave: `builtin:${id}`, nome, categoria, descrizione, titolo, prefissoCodice, posizioneFirme, firme, corpo };
}

export const TEMPLATE_PREDEFINITI: readonly TemplateDocumento[] = [
  t("meeting", "Meeting minutes", "meeting", "Minutes of meeting", "MOM", "end",
    [f("Minutes taken by", "{{author}}", "{{date}}"), f("Approved by (Chair)")],
    "Agenda, attendees, discussion, decisions and action items.", MEETING),
  t("urs", "URS — User Requirement Specification", "urs", "User Requirement Specification", "URS", "start", QUALITA(),
    "Process, functional, GMP and data-integrity requirements, numbered for traceability.", URS),
  t("fds", "FDS — Functional Design Specification", "fds", "Functional Design Specification", "FDS", "start", QUALITA(),
    "How the system meets the URS: operating modes, sequences, alarms, interfaces.", FDS),
  t("design", "HDS / SDS — Hardware & Software Design Specification", "design", "Hardware and Software Design Specification",
    "DS", "start", QUALITA(), "Hardware architecture, I/O list, software modules and configuration.", DESIGN),
  t("fat", "FAT — Factory Acceptance Test protocol", "fat", "Factory Acceptance Test Protocol", "FAT", "start", COLLAUDO(),
    "Tests at the supplier's premises before shipment, with results and deviations.", FAT),
  t("sat", "SAT — Site Acceptance Test protocol", "sat", "Site Acceptance Test Protocol", "SAT", "start", COLLAUDO(),
    "Tests on site after installation: utilities, connections, integrated operation.", SAT),
  t("dq", "DQ — Design Qualification", "qualification", "Design Qualification", "DQ", "start", QUALITA(),
    "Documented verification that the proposed design meets the URS.", DQ),
  t("iq", "IQ — Installation Qualification", "qualification", "Installation Qualification", "IQ", "start", QUALITA(),
    "Installation, components, documentation, utilities and calibration checks.", IQ),
  t("oq", "OQ — Operational Qualification", "qualification", "Operational Qualification", "OQ", "start", QUALITA(),
    "Functions, alarms, interlocks, security and data integrity over operating ranges.", OQ),
  t("pq", "PQ — Performance Qualification", "qualification", "Performance Qualification", "PQ", "start", QUALITA(),
    "Consistent performance under routine conditions with product or simulant.", PQ),
  t("vmp", "Validation Master Plan", "validation", "Validation Master Plan", "VMP", "start", QUALITA(),
    "Validation policy, organisation, systems in scope, approach and schedule.", VMP),
  t("risk", "Risk assessment (FMEA)", "risk", "Risk Assessment", "RA", "start", QUALITA(),
    "Failure modes, severity × occurrence × detectability, mitigations (ICH Q9).", RISK),
  t("rtm", "Requirements Traceability Matrix", "traceability", "Requirements Traceability Matrix", "RTM", "start", QUALITA(),
    "Links each URS requirement to design and to its verification tests.", RTM),
  t("change", "Change control request", "change", "Change Control Request", "CC", "end",
    [f("Requested by", "{{author}}", "{{date}}"), f("Approved by (System Owner)"), f("Approved by (Quality Assurance)")],
    "Description, justification, impact assessment and approval of a change.", CHANGE),
  t("deviation", "Deviation report and CAPA", "deviation", "Deviation Report", "DEV", "end",
    [f("Reported by", "{{author}}", "{{date}}"), f("Investigated by"), f("Approved by (Quality Assurance)")],
    "Event description, root cause, impact, corrective and preventive actions.", DEVIATION),
  t("vsr", "Validation / Qualification summary report", "validation", "Validation Summary Report", "VSR", "start", QUALITA(),
    "Results of executed protocols, deviations and final release statement.", VSR),
  t("blank", "Blank document", "other", "New document", "DOC", "end", [], "Empty document with the letterhead only.",
    "# {{title}}\n\n"),
];

export const TEMPLATE_VUOTO = TEMPLATE_PREDEFINITI[TEMPLATE_PREDEFINITI.length - 1];
