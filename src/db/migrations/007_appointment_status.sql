-- Whether an appointment is still pending or was completed.
ALTER TABLE appointments ADD COLUMN status TEXT NOT NULL DEFAULT 'pending';
