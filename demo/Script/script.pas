// Demo project script: small helpers called from the forms.

procedure frmMainShow(Sender: TObject);
begin
end;

function OnSQLException(Sender: Integer; Msg, SQL: string): Boolean;
begin
  Result := False;
end;

begin
end.
