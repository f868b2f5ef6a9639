-- Commissions per professional and per service; a visit's tip, commission and detailed services.
ALTER TABLE users ADD COLUMN service_commissions TEXT;
ALTER TABLE services ADD COLUMN commission_rate REAL NOT NULL DEFAULT 50.0;
ALTER TABLE visits ADD COLUMN tip_amount REAL NOT NULL DEFAULT 0.0;
ALTER TABLE visits ADD COLUMN commission_amount REAL NOT NULL DEFAULT 0.0;
ALTER TABLE visits ADD COLUMN services_detailed TEXT;
